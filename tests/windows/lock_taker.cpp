// Started by the file lock tests as the second process that asks for a lock.
//   lock_taker FILE now|wait
// Exit code 0 once it holds the lock (which it lets go at once), 1 when it got none,
// 2 when the file cannot be opened.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <string>
#include <system_error>

#include "platform/files.h"

int main() {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments == nullptr || count != 3) return 3;
  try {
    return platform::FileLock::Take(arguments[1], std::wstring(arguments[2]) == L"wait") ? 0 : 1;
  } catch (const std::system_error&) {
    return 2;
  }
}
