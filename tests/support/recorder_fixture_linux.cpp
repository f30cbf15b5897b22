/*
 * Linux's part of the fixture: XDG_DATA_HOME carries the data folder, and ffprobe is looked up
 * through PATH.
 */
#include "support/recorder_fixture.h"

std::map<std::string, std::string> RecorderEnvironment(const std::filesystem::path& data) {
  return {{"XDG_DATA_HOME", data.string()}};
}

std::filesystem::path HistoryFolderIn(const std::filesystem::path& data) {
  return data / "ondolin";
}

std::string FfprobeProgram() { return "ffprobe"; }  // the system's, as the recorder's
