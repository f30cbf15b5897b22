#include <windows.h>
#include <winsock2.h>

#include <QString>
#include <stdexcept>

#include "platform/platform.h"
#include "text/utf8.h"

namespace platform {

namespace {

std::wstring Widen(std::string_view utf8) {
  return FromUtf8(utf8).toStdWString();
}

}  // namespace

std::string ToSystemCodePage(std::string_view utf8) {
  const std::wstring wide = Widen(utf8);
  const int size = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string result(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), result.data(), size,
                      nullptr, nullptr);
  return result;
}

std::string FromSystemCodePage(std::string_view bytes) {
  const int size =
      MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), size);
  return QString::fromStdWString(wide).toUtf8().toStdString();
}

bool DebugOutputEnabled() { return true; }

void DebugOutput(std::string_view utf8) { OutputDebugStringW(Widen(utf8).c_str()); }

std::optional<std::string> ReadMachineSetting(std::string_view organisation,
                                              std::string_view application, std::string_view name) {
  const std::wstring key =
      Widen("Software\\" + std::string(organisation) + "\\" + std::string(application));
  HKEY handle = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  const std::wstring valueName = Widen(name);
  DWORD type = 0;
  DWORD size = 0;
  std::wstring value;
  LSTATUS status = RegQueryValueExW(handle, valueName.c_str(), nullptr, &type, nullptr, &size);
  if (status == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ)) {
    value.resize(size / sizeof(wchar_t));
    status = RegQueryValueExW(handle, valueName.c_str(), nullptr, &type,
                              reinterpret_cast<BYTE*>(value.data()), &size);
    value.resize(wcsnlen(value.c_str(), value.size()));
  }
  RegCloseKey(handle);
  if (status == ERROR_FILE_NOT_FOUND) return std::string();
  if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) {
    throw std::runtime_error("Invalid data type for '" + std::string(name) + "'");
  }
  return QString::fromStdWString(value).toUtf8().toStdString();
}

std::string LibraryFolder(const std::string&) { return {}; }

std::string FixedFfmpegFolder() { return "c:\\ffmpeg\\bin"; }
std::string_view ProgramFileEnding() { return ".exe"; }
char PathSeparator() { return '\\'; }

std::vector<std::string> ExtraFontFiles() { return {}; }

void CloseSocket(long long socket) { closesocket(static_cast<SOCKET>(socket)); }

}  // namespace platform
