/*
 * Runs the recorder in a working folder whose host file points to a demo catalogue service, then
 * reads what the run left: files, history and tags. The constructor writes the host file before
 * any test body starts a run, and Start fills in the environment that leads the run to its own
 * data folder. WorkFiles and PartsFolders split the working folder's entries by one shared name
 * test, so no entry appears in both. AddSeries and SetPlaylist change what the service offers.
 */
#include "support/recorder_fixture.h"

#include <QStringList>
#include <chrono>
#include <sstream>
#include <thread>

#include "platform/code_page.h"
#include "support/catalogue_service_process.h"

namespace fs = std::filesystem;

// Has ffprobe print the container's tags one to a line and keeps those lines that start with
// "TAG:" and hold an equals sign.
std::map<std::string, std::string> Tags(const fs::path& file) {
  QProcess probe;
  probe.start(QString::fromStdString(FfprobeProgram()),
              {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
               QStringLiteral("format_tags"), QStringLiteral("-of"),
               QStringLiteral("default=noprint_wrappers=1"),
               QString::fromStdString(platform::PathToUtf8(file))});
  probe.waitForFinished(kRecorderDeadlineMs);
  std::map<std::string, std::string> tags;
  std::istringstream lines(probe.readAllStandardOutput().toStdString());
  for (std::string line; std::getline(lines, line);) {
    if (line.ends_with('\r')) line.pop_back();  // ffprobe.exe ends its lines so
    const size_t equals = line.find('=');
    if (line.starts_with("TAG:") && equals != std::string::npos) {
      // In "TAG:title=A=B" the first equals sign is at 9, so the name is the 5 characters from 4,
      // "title", and the value is "A=B".
      tags[line.substr(4, equals - 4)] = line.substr(equals + 1);
    }
  }
  return tags;
}

RecorderFixture::RecorderFixture() { work_.Write("cataloguehost.txt", demo_.Service().Host()); }

QProcess* RecorderFixture::Start(const std::vector<std::string>& arguments,
                                 std::map<std::string, std::string> environment,
                                 const std::string& program) {
  // try_emplace leaves an existing entry alone, so a variable the test passes in wins over this
  // default and over those of RecorderEnvironment below.
  environment.try_emplace("SSL_CERT_FILE", CatalogueServiceProcess::CaFile());
  for (const auto& [name, value] : RecorderEnvironment(data_.Path())) {
    environment.try_emplace(name, value);
  }
  return StartProgram(program, arguments, work_.Path(), environment);
}

fs::path RecorderFixture::HistoryFile() const {
  return HistoryFolderIn(data_.Path()) / "history.jsonl";
}

std::vector<record::HistoryEntry> RecorderFixture::History() const {
  return record::ParseHistory(ReadFileBytes(HistoryFile()));
}

namespace {

// Both ends must match: ".show.parts" is a parts folder, "show.parts" is an ordinary entry.
bool IsPartsFolder(const std::string& name) {
  return name.starts_with('.') && name.ends_with(".parts");
}

}  // namespace

std::set<std::string> RecorderFixture::WorkFiles() const {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(work_.Path())) {
    const std::string name = platform::PathToUtf8(entry.path().filename());
    if (!IsPartsFolder(name)) names.insert(name);
  }
  // Inputs of a run rather than its results, left out so that a test can compare the set with the
  // recordings it expects. Erasing a name that is not there does nothing.
  names.erase("cataloguehost.txt");
  names.erase("keys.txt");
  return names;
}

std::set<std::string> RecorderFixture::PartsFolders() const {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(work_.Path())) {
    const std::string name = platform::PathToUtf8(entry.path().filename());
    if (IsPartsFolder(name)) names.insert(name);
  }
  return names;
}

// Looks through the folder every 20 ms, and always once before the deadline is checked. It relies
// on WorkFiles keeping temporary files in its set.
bool RecorderFixture::AwaitTemporaryFile() const {
  using namespace std::chrono_literals;
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  for (;;) {
    for (const auto& name : WorkFiles()) {
      if (name.ends_with(".part.m4a")) return true;
    }
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
}

void RecorderFixture::AddSeries(const std::string& title, const std::string& streamUrl,
                                const std::string& broadcastId) {
  // The corner and its episode are tied together by the same site id.
  AddCorner(title, "T999");
  SetEpisodes("T999", {{title + " 第1回", streamUrl, broadcastId}});
}

// Every segment is declared as 10 seconds, within the target duration of 11, so four segments make
// a 40-second stream. Without the end tag a client takes the playlist for a live one that may
// still grow. Each call writes the same own.m3u8, so the address returned is the same each time.
std::string RecorderFixture::SetPlaylist(const std::vector<std::string>& segments, bool finished) {
  std::string playlist = "#EXTM3U\n#EXT-X-TARGETDURATION:11\n";
  for (const std::string& segment : segments) playlist += "#EXTINF:10.0,\n" + segment + "\n";
  demo_.Streams().Write("own.m3u8", playlist + (finished ? "#EXT-X-ENDLIST\n" : ""));
  return demo_.Service().StreamBase() + "/own.m3u8";
}
