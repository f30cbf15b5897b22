// The HTTPS proxy of the current user's Internet Options, written into the registry
// as the Options' dialog writes it.
// clang-format off
#include <windows.h>
// clang-format on

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/system_proxy.h"

namespace {

constexpr wchar_t kSettingsKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
constexpr wchar_t kConnectionsKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections";
constexpr wchar_t kConnectionSettings[] = L"DefaultConnectionSettings";

// A value of HKEY_CURRENT_USER, put back as it was (or removed) when this goes: the
// tests also run on Windows machines with settings of their own.
class KeptValue {
 public:
  KeptValue(const wchar_t* key, const wchar_t* name) : key_(key), name_(name) {
    DWORD size = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_ANY, &type_, nullptr, &size) !=
        ERROR_SUCCESS) {
      return;
    }
    std::vector<BYTE> data(size);
    if (RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_ANY | RRF_NOEXPAND, &type_, data.data(),
                     &size) == ERROR_SUCCESS) {
      data.resize(size);
      kept_ = std::move(data);
    }
  }
  ~KeptValue() {
    if (kept_) {
      Set(key_, name_, type_, kept_->data(), static_cast<DWORD>(kept_->size()));
    } else {
      RegDeleteKeyValueW(HKEY_CURRENT_USER, key_, name_);
    }
  }
  KeptValue(const KeptValue&) = delete;
  KeptValue& operator=(const KeptValue&) = delete;

  static void Set(const wchar_t* key, const wchar_t* name, DWORD type, const void* data,
                  DWORD size) {
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, key, name, type, data, size), ERROR_SUCCESS);
  }

 private:
  const wchar_t* key_;
  const wchar_t* name_;
  DWORD type_ = 0;
  std::optional<std::vector<BYTE>> kept_;
};

void AddNumber(std::string& bytes, DWORD number) {
  bytes.append(reinterpret_cast<const char*>(&number), sizeof number);
}

void AddText(std::string& bytes, const std::string& text) {
  AddNumber(bytes, static_cast<DWORD>(text.size()));
  bytes += text;
}

// DefaultConnectionSettings as Windows writes it, which WinHTTP reads (on Wine,
// only this): a version, a change count, the kind of connection (1 direct, 2
// through the proxy), the proxy list, the exceptions, the configuration script's
// address and a tail of settings for detection.
std::string ConnectionSettings(bool useProxy, const std::string& proxy) {
  std::string bytes;
  AddNumber(bytes, 0x46);
  AddNumber(bytes, 1);
  AddNumber(bytes, useProxy ? 1 | 2 : 1);
  AddText(bytes, proxy);
  AddText(bytes, "<local>");
  AddText(bytes, "");
  bytes.append(32, '\0');
  return bytes;
}

// The cases in turn in one process: the settings are the machine's, one for all.
TEST(SystemProxyTest, TakesTheHttpsProxyOfTheInternetOptions) {
  const KeptValue connection(kConnectionsKey, kConnectionSettings);
  const KeptValue enable(kSettingsKey, L"ProxyEnable");
  const KeptValue server(kSettingsKey, L"ProxyServer");
  const struct {
    const char* name;
    bool useProxy;
    std::string proxy;  // as the dialog writes it
    std::optional<std::string> https;
  } cases[] = {
      {"none", false, "", std::nullopt},
      // A proxy named but not used: the box left unticked.
      {"named_but_off", false, "proxy.example:8080", std::nullopt},
      {"one_server", true, "proxy.example:8080", "proxy.example:8080"},
      {"per_scheme", true, "http=a.example:81;https=b.example:82;ftp=c.example:21", "b.example:82"},
      {"per_scheme_parted_by_blanks", true, "http=a.example:81 HTTPS=b.example:82", "b.example:82"},
      {"per_scheme_without_https", true, "http=a.example:81;ftp=c.example:21", std::nullopt},
  };
  for (const auto& c : cases) {
    const std::string settings = ConnectionSettings(c.useProxy, c.proxy);
    KeptValue::Set(kConnectionsKey, kConnectionSettings, REG_BINARY, settings.data(),
                   static_cast<DWORD>(settings.size()));
    // The values older programs read, which the dialog keeps alike.
    const DWORD enabled = c.useProxy;
    KeptValue::Set(kSettingsKey, L"ProxyEnable", REG_DWORD, &enabled, sizeof enabled);
    const std::wstring wideProxy(c.proxy.begin(), c.proxy.end());
    KeptValue::Set(kSettingsKey, L"ProxyServer", REG_SZ, wideProxy.c_str(),
                   static_cast<DWORD>((wideProxy.size() + 1) * sizeof(wchar_t)));

    EXPECT_EQ(platform::SystemHttpsProxy(), c.https) << c.name;
  }
}

}  // namespace
