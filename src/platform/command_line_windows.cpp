/*
 * Splits the process's own UTF-16 command line into arguments and converts each to UTF-8, and
 * switches the console's output code page to UTF-8.
 */
#include "platform/command_line.h"

// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include "platform/windows_text.h"

namespace platform {

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return {argv, argv + argc};
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(Utf8FromWide(wide[i]));
  // The pointers and their texts share one block, so this single call frees both.
  LocalFree(wide);
  return arguments;
}

void ShowUtf8OnConsole() { SetConsoleOutputCP(CP_UTF8); }

}  // namespace platform
