#include "platform/code_page.h"
#include "support/helper_program.h"
#include "support/recorder_fixture.h"

namespace {

// The folder of the test build's ffmpeg.exe and ffprobe.exe (a Linux path).
std::string ToolsFolder() { return platform::PathToUtf8(LocalPath(ONDOLIN_WINDOWS_TOOLS_DIR)); }

}  // namespace

// The tools' folder as the fixed one, so that c:\ffmpeg\bin, which another test
// writes, is never looked at.
std::map<std::string, std::string> RecorderEnvironment(const std::filesystem::path& data) {
  return {{"LOCALAPPDATA", platform::PathToUtf8(data)},
          {"ONDOLIN_FIXED_FFMPEG_FOLDER", ToolsFolder()}};
}

std::filesystem::path HistoryFolderIn(const std::filesystem::path& data) {
  return data / L"Ondolin";
}

std::string FfprobeProgram() { return ToolsFolder() + "\\ffprobe.exe"; }
