// Winsock must come before windows.h, which otherwise pulls in the old winsock.h.
// clang-format off
#include <winsock2.h>
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <cstdint>
#include <stdexcept>

#include "platform/platform.h"

namespace platform {

namespace {

std::wstring Widen(std::string_view text, UINT codePage) {
  if (text.empty()) return {};
  const int length = static_cast<int>(text.size());
  const int size = MultiByteToWideChar(codePage, 0, text.data(), length, nullptr, 0);
  std::wstring wide(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), length, wide.data(), size);
  return wide;
}

// Without best fit, a character the code page lacks becomes its default character
// instead of a look-alike (an "é" is not quietly turned into an "e").
std::string Narrow(std::wstring_view wide, UINT codePage) {
  if (wide.empty()) return {};
  const DWORD flags = codePage == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
  const int length = static_cast<int>(wide.size());
  const int size =
      WideCharToMultiByte(codePage, flags, wide.data(), length, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(codePage, flags, wide.data(), length, text.data(), size, nullptr, nullptr);
  return text;
}

std::wstring WideFromUtf8(std::string_view utf8) { return Widen(utf8, CP_UTF8); }
std::string Utf8FromWide(std::wstring_view wide) { return Narrow(wide, CP_UTF8); }

// The system's text for an error code, without its closing line break.
std::string SystemErrorText(DWORD error) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text(buffer, length);
  LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r')) text.pop_back();
  if (text.empty()) return "error " + std::to_string(error);
  return Utf8FromWide(text);
}

HANDLE HandleOf(ProcessHandle process) {
  return reinterpret_cast<HANDLE>(static_cast<intptr_t>(process));
}

// The value as stored; a string whose stored size lacks the closing zero, or has
// more than one, reads the same.
std::wstring ReadStringValue(HKEY key, const std::wstring& name, DWORD size) {
  std::wstring value;
  LSTATUS status = ERROR_MORE_DATA;
  DWORD type = 0;
  while (status == ERROR_MORE_DATA) {  // the value may grow between the two calls
    value.resize(size / sizeof(wchar_t) + 1);
    size = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    status = RegQueryValueExW(key, name.c_str(), nullptr, &type,
                              reinterpret_cast<BYTE*>(value.data()), &size);
  }
  if (status != ERROR_SUCCESS) return {};
  value.resize(size / sizeof(wchar_t));
  value.resize(wcsnlen(value.c_str(), value.size()));
  return value;
}

}  // namespace

std::string ToSystemCodePage(std::string_view utf8) { return Narrow(WideFromUtf8(utf8), CP_ACP); }

std::string FromSystemCodePage(std::string_view bytes) {
  return Utf8FromWide(Widen(bytes, CP_ACP));
}

bool DebugOutputEnabled() { return true; }

void DebugOutput(std::string_view utf8) { OutputDebugStringW(WideFromUtf8(utf8).c_str()); }

std::optional<std::string> ReadMachineSetting(std::string_view organisation,
                                              std::string_view application, std::string_view name) {
  const std::wstring path =
      WideFromUtf8("Software\\" + std::string(organisation) + "\\" + std::string(application));
  HKEY key = nullptr;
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
  if (status == ERROR_FILE_NOT_FOUND) return std::string();
  if (status != ERROR_SUCCESS)
    throw std::runtime_error(SystemErrorText(static_cast<DWORD>(status)));
  if (!isString) throw std::runtime_error("Invalid data type for '" + std::string(name) + "'");
  return Utf8FromWide(value);
}

std::tm LocalTime(std::time_t time) {
  std::tm calendar{};
  ::localtime_s(&calendar, &time);
  return calendar;
}

std::string LibraryFolder(const std::string&) { return {}; }

std::string FixedFfmpegFolder() { return "c:\\ffmpeg\\bin"; }
std::string_view ProgramFileEnding() { return ".exe"; }
char PathSeparator() { return '\\'; }

std::vector<std::string> ExtraFontFiles() { return {}; }

void* LoadModule(const std::string& path) {
  HMODULE module = LoadLibraryA(path.c_str());
  if (module == nullptr) {
    const DWORD error = GetLastError();
    DebugOutput(FromSystemCodePage(path) + ": " + SystemErrorText(error));
  }
  return module;
}

void* ModuleSymbol(void* module, const char* name) {
  if (module == nullptr) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

std::string_view VlcCoreModuleFile() { return "libvlccore.dll"; }
std::string_view VlcModuleFile() { return "libvlc.dll"; }

// The shell finds the program file from its path without the ending, and hands the
// program the parameter text as its command line.
std::optional<ProcessHandle> StartProgram(const ProgramStart& start) {
  const std::wstring file = WideFromUtf8(start.program);
  const std::wstring parameters = WideFromUtf8(start.parameterText);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpFile = file.c_str();
  info.lpParameters = parameters.c_str();
  info.nShow = start.hidden ? SW_HIDE : SW_SHOWNORMAL;
  const bool started = ShellExecuteExW(&info) != FALSE;
  // The instance code is a number in a handle's clothing; above 32 means success.
  const auto instance = static_cast<int32_t>(reinterpret_cast<intptr_t>(info.hInstApp));
  if (!started || instance <= 32) return std::nullopt;
  return reinterpret_cast<intptr_t>(info.hProcess);
}

int WaitForProgram(ProcessHandle process) {
  if (process == 0) return 0;  // the shell gave no process to wait for
  WaitForSingleObject(HandleOf(process), INFINITE);
  DWORD exitCode = 0;
  GetExitCodeProcess(HandleOf(process), &exitCode);
  CloseHandle(HandleOf(process));
  return static_cast<int>(exitCode);
}

void CloseSocket(long long socket) { closesocket(static_cast<SOCKET>(socket)); }

}  // namespace platform
