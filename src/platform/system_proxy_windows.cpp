// clang-format off
#include <windows.h>
#include <winhttp.h>
// clang-format on

#include <algorithm>
#include <cwctype>
#include <string_view>

#include "platform/system_proxy.h"
#include "platform/windows_text.h"

namespace platform {

namespace {

bool IsHttps(std::wstring_view scheme) {
  constexpr std::wstring_view kHttps = L"https";
  if (scheme.size() != kHttps.size()) return false;
  for (size_t i = 0; i < scheme.size(); ++i) {
    if (towlower(scheme[i]) != kHttps[i]) return false;
  }
  return true;
}

// Of a proxy list, whose entries semicolons or blanks part, the "https=" entry's
// server, or else the server of an entry without a scheme, which serves them all.
std::optional<std::string> HttpsServer(std::wstring_view list) {
  std::optional<std::string> forAll;
  while (!list.empty()) {
    const size_t end = std::min(list.find_first_of(L"; \t\r\n"), list.size());
    const std::wstring_view entry = list.substr(0, end);
    list.remove_prefix(std::min(end + 1, list.size()));
    const size_t equals = entry.find(L'=');
    if (equals == std::wstring_view::npos) {
      if (!entry.empty() && !forAll) forAll = Utf8FromWide(entry);
    } else if (IsHttps(entry.substr(0, equals)) && equals + 1 < entry.size()) {
      return Utf8FromWide(entry.substr(equals + 1));
    }
  }
  return forAll;
}

}  // namespace

std::optional<std::string> SystemHttpsProxy() {
  WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config{};
  if (!WinHttpGetIEProxyConfigForCurrentUser(&config)) return std::nullopt;
  const std::optional<std::string> server =
      config.lpszProxy != nullptr ? HttpsServer(config.lpszProxy) : std::nullopt;
  // WinHTTP leaves its strings to the caller.
  for (wchar_t* text : {config.lpszAutoConfigUrl, config.lpszProxy, config.lpszProxyBypass}) {
    if (text != nullptr) GlobalFree(text);
  }
  return server;
}

}  // namespace platform
