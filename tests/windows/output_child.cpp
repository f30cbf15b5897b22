// Started by the program output tests as the program whose output is read, in the
// way the first argument names:
//   write EXIT TEXT COUNT   TEXT on standard output and COUNT bytes of ErrorPattern
//                           on standard error, then ends with exit code EXIT
//   handshake FILE          "first" on standard output, then "second" once FILE
//                           exists: only a reader that hands output on as it comes
//                           makes it
//   stall                   a line, then nothing, without end
//   stall-with-errors       a line, then errors without end and no more output
//   await-request FILE      takes a request to end (a console control event), adds
//                           its number to FILE and ends with exit code 0
//   ignore-request FILE     adds each request's number to FILE and goes on
// Each of the last four writes "ready PID" first, once it is set to take requests.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "windows/error_pattern.h"

namespace {

std::string Utf8(const wchar_t* wide) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), size, nullptr, nullptr);
  text.pop_back();  // the closing zero
  return text;
}

void Write(FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

std::filesystem::path requestFile;
bool endOnRequest = false;

BOOL WINAPI TakeRequest(DWORD event) {
  std::ofstream(requestFile, std::ios::app) << event << '\n';
  if (endOnRequest) ExitProcess(0);
  return TRUE;
}

// A pause that a waiting test cannot outlast: ended, the program fails the test.
constexpr int kPatience = 300;  // tenths of a second

}  // namespace

int main() {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments == nullptr || count < 2) return 2;
  const std::string mode = Utf8(arguments[1]);
  // Bytes as they are, as ffmpeg writes its progress: no CR before each LF.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  if (mode == "write" && count == 5) {
    Write(stdout, Utf8(arguments[3]));
    Write(stderr, ErrorPattern(std::stoul(Utf8(arguments[4]))));
    return std::stoi(Utf8(arguments[2]));
  }
  if (mode == "handshake" && count == 3) {
    Write(stdout, "first\n");
    for (int i = 0; GetFileAttributesW(arguments[2]) == INVALID_FILE_ATTRIBUTES; ++i) {
      if (i == kPatience) return 4;
      Sleep(100);
    }
    Write(stdout, "second\n");
    return 0;
  }
  if (mode == "await-request" || mode == "ignore-request") {
    if (count != 3) return 2;
    requestFile = arguments[2];
    endOnRequest = mode == "await-request";
    SetConsoleCtrlHandler(TakeRequest, TRUE);
  } else if (mode != "stall" && mode != "stall-with-errors") {
    return 2;
  }
  Write(stdout, "ready " + std::to_string(GetCurrentProcessId()) + "\n");
  for (;;) {
    if (mode == "stall-with-errors") Write(stderr, "still here\n");
    Sleep(50);
  }
}
