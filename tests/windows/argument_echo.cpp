// Started by the program-start tests. Writes to the file named by ONDOLIN_ECHO_FILE
// how it was asked to show its window, then each argument Windows' own splitting
// gives it, as UTF-8 ended by a zero byte. It writes only after a pause, so that a
// test that reads the file at once shows whether the start waited for the end.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::string Utf8(const wchar_t* wide) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<size_t>(size), '\0');  // with the closing zero
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), size, nullptr, nullptr);
  return text;
}

}  // namespace

int main() {
  STARTUPINFOW startup{};
  GetStartupInfoW(&startup);
  const int show = (startup.dwFlags & STARTF_USESHOWWINDOW) != 0 ? startup.wShowWindow : -1;

  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  wchar_t file[MAX_PATH] = {};
  if (arguments == nullptr || GetEnvironmentVariableW(L"ONDOLIN_ECHO_FILE", file, MAX_PATH) == 0)
    return 2;

  Sleep(200);
  std::ofstream out(std::filesystem::path(file), std::ios::binary);
  out << show << '\n';
  for (int i = 1; i < count; ++i) out << Utf8(arguments[i]);
  LocalFree(arguments);
  return out ? 0 : 3;
}
