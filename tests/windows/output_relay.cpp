// Started by the tests of requests to end a run: runs a program with
// RunProgramReadingOutput, as the recorder runs ffmpeg, and writes how it ended.
//   output_relay RESULT READY PROGRAM [ARGUMENT...]
// READY is written with the program's output once its first line is in; RESULT,
// at the end, holds "EXIT PASSED_ON SILENT" (EXIT "none" when there was none).
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/program_output.h"
#include "platform/windows_text.h"
#include "playback/program_arguments.h"

namespace {

// Written beside, then renamed: a reader never sees half of it.
void WriteWhole(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::path temporary = file;
  temporary += L".part";
  std::ofstream(temporary, std::ios::binary) << text;
  std::filesystem::rename(temporary, file);
}

}  // namespace

int main() {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments == nullptr || count < 4) return 2;
  const std::filesystem::path result = arguments[1];
  const std::filesystem::path ready = arguments[2];
  std::vector<std::string> programArguments;
  for (int i = 4; i < count; ++i) programArguments.push_back(platform::Utf8FromWide(arguments[i]));
  // Ctrl+C reaches this program even when its starter's process group ignores it.
  SetConsoleCtrlHandler(nullptr, FALSE);

  std::string output;
  bool told = false;
  const platform::ProgramEnd end =
      platform::RunProgramReadingOutput({platform::Utf8FromWide(arguments[3]), programArguments,
                                         playback::JoinArguments(programArguments), true},
                                        [&](std::string_view piece) {
                                          output += piece;
                                          if (!told && output.find('\n') != std::string::npos) {
                                            WriteWhole(ready, output);
                                            told = true;
                                          }
                                        });
  WriteWhole(result, (end.exitCode ? std::to_string(*end.exitCode) : "none") + " " +
                         std::to_string(end.passedOn) + " " + std::to_string(end.silent));
  return 0;
}
