#include "support/fake_vlc.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>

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
  static const std::regex handle(R"(\b(instance|media|player)(\d+)\b)");
  std::map<std::string, std::string> renamed;
  std::map<std::string, int> counts;
  std::vector<std::string> calls;
  std::ifstream file(file_);
  for (std::string line; std::getline(file, line);) {
    std::string text;
    auto rest = line.cbegin();
    for (std::sregex_iterator match(line.cbegin(), line.cend(), handle), end; match != end;
         ++match) {
      text.append(rest, (*match)[0].first);
      auto [name, added] = renamed.try_emplace(match->str(), std::string());
      if (added) name->second = match->str(1) + std::to_string(++counts[match->str(1)]);
      text += name->second;
      rest = (*match)[0].second;
    }
    text.append(rest, line.cend());
    calls.push_back(text);
  }
  return calls;
}

void FakeVlcLog::Clear() const { std::filesystem::remove(file_); }
