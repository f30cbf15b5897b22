/*
 * Reads one string value from the machine-wide registry in two steps: a query for its type and
 * size, then ReadStringValue for the text. The outcome of the first query decides the result, and
 * it is examined only after the key is closed, so that no return or throw leaves the key open.
 * Names go in as UTF-16 and the text comes back as UTF-8.
 */
#include <windows.h>

#include <stdexcept>

#include "platform/machine_settings.h"
#include "platform/windows_text.h"

namespace platform {

namespace {

// The value as stored; a string whose stored size lacks the closing zero, or has
// more than one, reads the same.
std::wstring ReadStringValue(HKEY key, const std::wstring& name, DWORD size) {
  std::wstring value;
  LSTATUS status = ERROR_MORE_DATA;
  DWORD type = 0;
  while (status == ERROR_MORE_DATA) {  // the value may grow between the two calls
    // Sizes are in bytes and may be odd, so one character is added: 6 bytes give room for 4
    // characters, 7 bytes also 4.
    value.resize(size / sizeof(wchar_t) + 1);
    size = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    status = RegQueryValueExW(key, name.c_str(), nullptr, &type,
                              reinterpret_cast<BYTE*>(value.data()), &size);
  }
  if (status != ERROR_SUCCESS) return {};
  value.resize(size / sizeof(wchar_t));
  // Cuts at the first zero, so "ab" stored with two closing zeros, or with none, has length 2.
  value.resize(wcsnlen(value.c_str(), value.size()));
  return value;
}

}  // namespace

std::optional<std::string> ReadMachineSetting(std::string_view organisation,
                                              std::string_view application, std::string_view name) {
  const std::wstring path =
      WideFromUtf8("Software\\" + std::string(organisation) + "\\" + std::string(application));
  HKEY key = nullptr;
  // The flag makes a 32-bit build read the 64-bit view too, instead of being redirected.
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &key) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  const std::wstring valueName = WideFromUtf8(name);
  DWORD type = 0;
  DWORD size = 0;
  const LSTATUS status = RegQueryValueExW(key, valueName.c_str(), nullptr, &type, nullptr, &size);
  const bool isString = status == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ);
  const std::wstring value = isString ? ReadStringValue(key, valueName, size) : std::wstring();
  RegCloseKey(key);
  // Tested before isString, which is false for an absent value as well and would turn it into a
  // type error.
  if (status == ERROR_FILE_NOT_FOUND) return std::string();
  if (status != ERROR_SUCCESS)
    throw std::runtime_error(SystemErrorText(static_cast<DWORD>(status)));
  if (!isString) throw std::runtime_error("Invalid data type for '" + std::string(name) + "'");
  return Utf8FromWide(value);
}

}  // namespace platform
