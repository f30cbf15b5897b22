/*
 * Gives the Windows tests text conversion, temporary folders, registry changes and child processes
 * through direct system calls. Registry writes go through reg.exe, whose command line is joined as
 * UTF-8 and then widened, while the keeper reads the old values straight from the registry and
 * writes them back when it is destroyed. Helper programs are started from the test program's own
 * folder and are ended with the object that owns them. What they leave in files is read back as
 * raw bytes, by polling for the file or by parsing the echo format.
 */
#include "windows_support.h"

// clang-format off
#include <windows.h>
// clang-format on

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "playback/program_arguments.h"

namespace fs = std::filesystem;

// The first call measures, the second fills: ジャズ is 3 wide units and 9 bytes. Because the length
// is passed, no terminating null is counted, and empty input gives an empty string.
std::string Utf8(std::wstring_view wide) {
  const int length = static_cast<int>(wide.size());
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, text.data(), size, nullptr, nullptr);
  return text;
}

std::wstring Wide(std::string_view utf8) {
  const int length = static_cast<int>(utf8.size());
  const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
  std::wstring wide(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, wide.data(), size);
  return wide;
}

fs::path ProgramFolder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return fs::path(path).parent_path();
}

// Removed with its contents when nothing holds them (a loaded module stays until the
// process ends). Wine gives a later run the same process ids, so a name in use is
// passed over.
TempFolder::TempFolder() {
  // Shared by all objects of the process, so several folders alive at once get different names.
  static int count = 0;
  do {
    // Creating the folder is itself the test of whether the name is free. Only a name already in
    // use leads to the next number; any other error ends the loop, which would otherwise never
    // stop.
    path_ = fs::temp_directory_path() / (L"ondolin-test-" + std::to_wstring(GetCurrentProcessId()) +
                                         L"-" + std::to_wstring(++count));
  } while (!CreateDirectoryW(path_.c_str(), nullptr) && GetLastError() == ERROR_ALREADY_EXISTS);
}

TempFolder::~TempFolder() {
  // With an error code remove_all reports a file still held instead of throwing out of the
  // destructor.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

fs::path TempFolder::Write(const fs::path& relative, std::string_view bytes) const {
  const fs::path file = path_ / relative;
  fs::create_directories(file.parent_path());
  // Binary mode keeps "\r\n" as given. The stream is a temporary, so the file is closed by the end
  // of the statement and complete for whoever reads it next.
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return file;
}

// A file that cannot be opened gives an empty string, which ReadEcho relies on while nothing has
// been written.
std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void RunReg(const std::vector<std::string>& arguments) {
  // Not const, because CreateProcessW may write into the command line it is given.
  std::wstring commandLine = L"reg.exe " + Wide(playback::JoinArguments(arguments));
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                             nullptr, nullptr, &startup, &process));
  WaitForSingleObject(process.hProcess, INFINITE);
  // Starts as a failure, so an exit code that cannot be fetched is not taken for success.
  DWORD exitCode = 1;
  GetExitCodeProcess(process.hProcess, &exitCode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  ASSERT_EQ(exitCode, 0u) << Utf8(commandLine);
}

// /f overwrites without the question that reg.exe would otherwise ask and wait on.
void RegisterVlcFolder(const std::string& folder, int view) {
  RunReg({"add", "HKLM\\Software\\VideoLAN\\VLC", "/v", "InstallDir", "/t", "REG_SZ", "/d", folder,
          "/reg:" + std::to_string(view), "/f"});
}

namespace {

constexpr int kViews[2] = {64, 32};

std::optional<std::wstring> ReadVlcFolder(int view) {
  // The flag names the view outright, so the result does not depend on whether this program is
  // 32-bit or 64-bit.
  const DWORD flags = RRF_RT_REG_SZ | (view == 64 ? RRF_SUBKEY_WOW6464KEY : RRF_SUBKEY_WOW6432KEY);
  wchar_t value[MAX_PATH] = {};
  // Counted in bytes: 260 wide characters of 2 bytes are 520.
  DWORD size = sizeof(value);
  if (RegGetValueW(HKEY_LOCAL_MACHINE, L"Software\\VideoLAN\\VLC", L"InstallDir", flags, nullptr,
                   value, &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

VlcRegistrationKeeper::VlcRegistrationKeeper() {
  for (int i = 0; i < 2; ++i) kept_[i] = ReadVlcFolder(kViews[i]);
}

// A view that had no value gets it deleted. reg.exe fails when there is nothing to delete, and
// RunReg then fails the test, so a test that keeps the registration must have written both views.
VlcRegistrationKeeper::~VlcRegistrationKeeper() {
  for (int i = 0; i < 2; ++i) {
    const std::string view = "/reg:" + std::to_string(kViews[i]);
    if (kept_[i]) {
      RegisterVlcFolder(Utf8(*kept_[i]), kViews[i]);
    } else {
      RunReg({"delete", "HKLM\\Software\\VideoLAN\\VLC", "/v", "InstallDir", view, "/f"});
    }
  }
}

bool RunningUnderWine() {
  // ntdll.dll is loaded in every process, so its handle needs no loading; only Wine's exports this
  // function.
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

bool ThreadKeepsTheSystemAwake() {
  constexpr EXECUTION_STATE kAwake = ES_CONTINUOUS | ES_SYSTEM_REQUIRED;
  // The call returns the previous state. Both bits must be set in it: ES_CONTINUOUS alone, as
  // after a release, gives false.
  return (SetThreadExecutionState(ES_SYSTEM_REQUIRED) & kAwake) == kAwake;
}

HelperProcess::HelperProcess(const std::wstring& program, const std::vector<std::string>& arguments,
                             unsigned long creationFlags) {
  const fs::path file = ProgramFolder() / (program + L".exe");
  std::wstring commandLine =
      L"\"" + file.wstring() + L"\" " + Wide(playback::JoinArguments(arguments));
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION process{};
  // On failure process_ stays null, which Started() reports and the destructor checks.
  if (!CreateProcessW(file.c_str(), commandLine.data(), nullptr, nullptr, FALSE, creationFlags,
                      nullptr, nullptr, &startup, &process)) {
    return;
  }
  CloseHandle(process.hThread);
  process_ = process.hProcess;
  id_ = process.dwProcessId;
}

HelperProcess::~HelperProcess() {
  if (process_ == nullptr) return;
  Kill();
  CloseHandle(process_);
}

std::optional<unsigned long> HelperProcess::Wait(unsigned long milliseconds) const {
  // A time of 0 asks without waiting.
  if (WaitForSingleObject(process_, milliseconds) != WAIT_OBJECT_0) return std::nullopt;
  DWORD exitCode = 0;
  GetExitCodeProcess(process_, &exitCode);
  return exitCode;
}

void HelperProcess::Kill() const {
  if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
    TerminateProcess(process_, 9);
    // TerminateProcess returns before the process is gone; after this wait its exit code, 9, can
    // be read.
    WaitForSingleObject(process_, INFINITE);
  }
}

std::optional<std::string> WaitForFile(const fs::path& file, unsigned long milliseconds) {
  const ULONGLONG end = GetTickCount64() + milliseconds;
  while (GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES) {
    if (GetTickCount64() >= end) return std::nullopt;
    Sleep(20);
  }
  return ReadFile(file);
}

// Expects a number, a line feed, then arguments each ended by a null. "0\n-y\0-i\0" gives show 0
// with "-y" and "-i"; two nulls in a row give an empty argument.
Echo ReadEcho(const fs::path& file) {
  const std::string echo = ReadFile(file);
  const size_t lineEnd = echo.find('\n');
  if (lineEnd == std::string::npos) return {};
  Echo result{std::stoi(echo.substr(0, lineEnd)), {}};
  for (size_t from = lineEnd + 1; from < echo.size();) {
    const size_t end = echo.find('\0', from);
    result.arguments.push_back(echo.substr(from, end - from));
    // Without this, an unended last argument would make end + 1 wrap to 0 and the loop start again
    // from the beginning.
    if (end == std::string::npos) break;
    from = end + 1;
  }
  return result;
}
