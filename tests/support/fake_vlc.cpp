#include "support/fake_vlc.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "support/vlc_calls.h"

std::string FakeVlcFolder(const std::string& variant) {
  return std::string(ONDOLIN_FAKE_VLC_DIR) + "/" + variant;
}

void RegisterVlcFolder(const TempFolder& configFolder, const std::string& folder) {
  configFolder.Write("VideoLAN/VLC.conf", "[General]\nInstallDir=" + folder + "\n");
}

FakeVlcLog::FakeVlcLog() : file_(folder_.Path() / "calls.log") {
  setenv("ONDOLIN_FAKE_VLC_LOG", file_.c_str(), 1);
}

FakeVlcLog::~FakeVlcLog() { unsetenv("ONDOLIN_FAKE_VLC_LOG"); }

std::vector<std::string> FakeVlcLog::Calls() const {
  std::ifstream file(file_, std::ios::binary);
  return VlcCallLines(std::string(std::istreambuf_iterator<char>(file), {}));
}

void FakeVlcLog::Clear() const { std::filesystem::remove(file_); }
