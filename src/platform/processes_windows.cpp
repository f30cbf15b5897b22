// Winsock must come before windows.h, which otherwise pulls in the old winsock.h.
// clang-format off
#include <winsock2.h>
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <cstdint>
#include <string>
#include <system_error>

#include "platform/processes.h"
#include "platform/windows_text.h"

namespace platform {

namespace {

HANDLE HandleOf(ProcessHandle process) {
  return reinterpret_cast<HANDLE>(static_cast<intptr_t>(process));
}

}  // namespace

std::string_view ProgramFileEnding() { return ".exe"; }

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

std::filesystem::path RunningProgramFolder() {
  std::wstring file(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, file.data(), static_cast<DWORD>(file.size()));
    if (length == 0)
      throw std::system_error(static_cast<int>(GetLastError()), std::system_category());
    if (length < file.size()) return std::filesystem::path(file.substr(0, length)).parent_path();
    file.resize(file.size() * 2);  // cut short: a longer path than MAX_PATH
  }
}

ProcessId CurrentProcessId() { return GetCurrentProcessId(); }

bool ProcessLives(ProcessId process) {
  HANDLE handle = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(process));
  if (handle == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
  const bool running = WaitForSingleObject(handle, 0) == WAIT_TIMEOUT;
  CloseHandle(handle);
  return running;
}

}  // namespace platform
