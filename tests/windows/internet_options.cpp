#include "windows/internet_options.h"

// clang-format off
#include <windows.h>
// clang-format on

#include <gtest/gtest.h>

namespace {

constexpr wchar_t kSettingsKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
constexpr wchar_t kConnectionsKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections";
constexpr wchar_t kConnectionSettings[] = L"DefaultConnectionSettings";

void SetValue(const wchar_t* key, const wchar_t* name, DWORD type, const void* data, DWORD size) {
  ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, key, name, type, data, size), ERROR_SUCCESS);
}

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

}  // namespace

KeptValue::KeptValue(const wchar_t* key, const wchar_t* name) : key_(key), name_(name) {
  DWORD size = 0;
  if (RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_ANY, &type_, nullptr, &size) !=
      ERROR_SUCCESS) {
    return;
  }
  std::vector<unsigned char> data(size);
  if (RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_ANY | RRF_NOEXPAND, &type_, data.data(),
                   &size) == ERROR_SUCCESS) {
    data.resize(size);
    kept_ = std::move(data);
  }
}

KeptValue::~KeptValue() {
  if (kept_) {
    SetValue(key_, name_, type_, kept_->data(), static_cast<DWORD>(kept_->size()));
  } else {
    RegDeleteKeyValueW(HKEY_CURRENT_USER, key_, name_);
  }
}

InternetOptionsProxy::InternetOptionsProxy()
    : connection_(kConnectionsKey, kConnectionSettings),
      enable_(kSettingsKey, L"ProxyEnable"),
      server_(kSettingsKey, L"ProxyServer") {}

void InternetOptionsProxy::Set(bool useProxy, const std::string& proxy) {
  const std::string settings = ConnectionSettings(useProxy, proxy);
  SetValue(kConnectionsKey, kConnectionSettings, REG_BINARY, settings.data(),
           static_cast<DWORD>(settings.size()));
  // The values older programs read, which the dialog keeps alike.
  const DWORD enabled = useProxy;
  SetValue(kSettingsKey, L"ProxyEnable", REG_DWORD, &enabled, sizeof enabled);
  const std::wstring wideProxy(proxy.begin(), proxy.end());
  SetValue(kSettingsKey, L"ProxyServer", REG_SZ, wideProxy.c_str(),
           static_cast<DWORD>((wideProxy.size() + 1) * sizeof(wchar_t)));
}
