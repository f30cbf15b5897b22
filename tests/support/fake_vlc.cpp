/*
 * Names the fake libraries' folders and passes them a log file through an environment variable.
 */
#include "support/fake_vlc.h"

#include <fstream>
#include <iterator>

#include "support/environment.h"
#include "support/vlc_calls.h"

std::string FakeVlcFolder(const std::string& variant) {
  return std::string(ONDOLIN_FAKE_VLC_DIR) + "/" + variant;
}

FakeVlcLog::FakeVlcLog() : file_(folder_.Path() / "calls.log") {
  SetVariable("ONDOLIN_FAKE_VLC_LOG", file_.string());
}

// The variable is removed, not restored, so one log going would cut off another still alive.
FakeVlcLog::~FakeVlcLog() { UnsetVariable("ONDOLIN_FAKE_VLC_LOG"); }

std::vector<std::string> FakeVlcLog::Calls() const {
  std::ifstream file(file_, std::ios::binary);
  return VlcCallLines(std::string(std::istreambuf_iterator<char>(file), {}));
}

void FakeVlcLog::Clear() const { std::filesystem::remove(file_); }
