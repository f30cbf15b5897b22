// ondolin-record run as a process against the real catalogue service on loopback,
// recording the demo's streams with the real ffmpeg and ffprobe.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QProcess>
#include <QStringList>
#include <charconv>
#include <chrono>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "catalogue/fetch_document.h"
#include "documents/catalogue_address.h"
#include "platform/code_page.h"
#include "record/history.h"
#include "record/recording_check.h"
#include "settings/local_settings.h"
#include "support/case_name.h"
#include "support/demo_service.h"
#include "support/poll_until.h"
#include "support/recorder_fixture.h"
#include "support/recording_messages.h"
#include "support/silent_listener.h"
#include "support/stream_server.h"
#include "support/temp_folder.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class RecorderTest : public RecorderFixture {};

TEST_F(RecorderTest, AllRecordsEveryEpisodeIntoTheFolderGiven) {
  const RunResult run = Record({"record", "--all", "--dir", "out", kShortSeries});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  for (int number = 1; number <= 3; ++number) {
    EXPECT_TRUE(fs::is_regular_file(work_.Path() / "out" /
                                    ("Short Test Clips 第" + std::to_string(number) + "回.m4a")));
  }
  const auto history = History();
  ASSERT_EQ(history.size(), 3u);
  for (size_t i = 0; i < history.size(); ++i) {
    EXPECT_NEAR(history[i].seconds, 20.0 + 10.0 * static_cast<double>(i), 1) << history[i].file;
  }
}

// On a terminal (script's pseudo-terminal), each episode is one line whose bar is
// redrawn as the recording goes, and which ends in its verdict.
TEST_F(RecorderTest, OnATerminalEachEpisodeIsOneLiveLine) {
  const std::string command =
      std::string(ONDOLIN_RECORD_BINARY) + " record --all '" + kShortSeries + "'";
  const RunResult run = Finish(Start({"-qec", command, "/dev/null"}, {}, "script"));
  ASSERT_EQ(run.exitCode, 0) << run.out;
  std::vector<std::string> lines;
  std::istringstream text(run.out);
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 4u) << run.out;
  EXPECT_EQ(lines[3], "recorded 3, there already 0, failed 0\r");
  for (int number = 1; number <= 3; ++number) {
    const std::string length = "0:" + std::to_string(10 + 10 * number);
    const std::string& line = lines[static_cast<size_t>(number - 1)];
    EXPECT_TRUE(line.starts_with("\rShort Test Clips 第" + std::to_string(number) + "回 ["))
        << line;
    EXPECT_TRUE(line.ends_with("\rShort Test Clips 第" + std::to_string(number) +
                               "回 [##############################] " + length + " / " + length +
                               "  done\r"))
        << line;
  }
}

TEST_F(RecorderTest, KeywordsComeFromKeysTxtWithoutArguments) {
  work_.Write("keys.txt", "\n" + kShortSeries + "\n\nLab$\n");
  const RunResult run = Record({"record", "--dry-run"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("would record Short Test Clips 第3回 (0:40)"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("would record Tokyo Music Lab"), std::string::npos) << run.out;
  EXPECT_EQ(WorkFiles(), std::set<std::string>{});
}

// keys.txt longer than the recorder reads: it says so and records from the lines read.
TEST_F(RecorderTest, ACutKeysTxtIsNoticedAndTheRunGoesOn) {
  work_.Write("keys.txt", kShortSeries + std::string(settings::kMaxKeywords, '\n') + "Lab$\n");
  const RunResult run = Record({"record", "--dry-run"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find("keys.txt holds more keywords than the 10000 read from its start; "
                         "the rest are left out"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.out.find("would record Short Test Clips 第3回 (0:40)"), std::string::npos)
      << run.out;
  EXPECT_EQ(run.out.find("Tokyo Music Lab"), std::string::npos) << run.out;
}

struct BrokenStreamCase {
  std::string name;
  std::vector<std::string> segments;  // of a 40-second broadcast
  std::string reason;
};

class BrokenStreamTest : public RecorderTest,
                         public testing::WithParamInterface<BrokenStreamCase> {};

// A recording that comes out short is not kept, after as many attempts as the
// failure may pass on; the file that holds the title's name, which the history
// does not know, stays as it was, and the next run keeps the whole recording
// beside it under a name with the broadcast date.
TEST_P(BrokenStreamTest, IsRejectedKeepsTheEarlierFileAndIsRetried) {
  AddSeries("Broken Clips", SetPlaylist(GetParam().segments));
  const fs::path file = work_.Path() / "Broken Clips 第1回.m4a";
  work_.Write(file.filename(), "an earlier good recording");

  const RunResult broken = Record({"record", "--retry-pause", "0.1", "Broken Clips"});
  EXPECT_EQ(broken.exitCode, 1);
  EXPECT_NE(broken.err.find("attempt 2 of 3 failed: Broken Clips 第1回: " + GetParam().reason),
            std::string::npos)
      << broken.err;
  EXPECT_NE(broken.err.find("not kept: Broken Clips 第1回: " + GetParam().reason),
            std::string::npos)
      << broken.err;
  EXPECT_TRUE(broken.out.ends_with(
      "recorded 0, there already 0, failed 1: Broken Clips 第1回 after 3 attempts\n"))
      << broken.out;
  EXPECT_EQ(ReadFileBytes(file), "an earlier good recording");
  EXPECT_EQ(WorkFiles(), std::set<std::string>{file.filename().string()});
  EXPECT_TRUE(History().empty());

  SetPlaylist(kWholeStream);
  const RunResult mended = Record({"record", "Broken Clips"});
  EXPECT_EQ(mended.exitCode, 0) << mended.err;
  const fs::path dated = work_.Path() / "Broken Clips 第1回 2025-05-01.m4a";
  EXPECT_EQ(Tags(dated).at("title"), "Broken Clips 第1回");
  EXPECT_EQ(ReadFileBytes(file), "an earlier good recording");
  ASSERT_EQ(History().size(), 1u);
  EXPECT_EQ(History()[0].file, dated.string());
}

INSTANTIATE_TEST_SUITE_P(
    Streams, BrokenStreamTest,
    testing::Values(BrokenStreamCase{"PlaylistEndsEarly",
                                     {"s0/seg0000.ts"},
                                     "the playlist lasts 0:10 where the broadcast lasts 0:40"},
                    BrokenStreamCase{"SegmentsMissingMidway",
                                     {"s0/seg0000.ts", "s0/seg0001.ts", "missing.ts", "gone.ts"},
                                     "2 of 4 segments could not be fetched; segment 2 (missing.ts) "
                                     "after 3 tries: "},
                    BrokenStreamCase{"NoStreamAtAll", {}, "ffmpeg ended with exit code"}),
    CaseName());

// A playlist that never comes, a segment that never comes, and a live stream that
// ffmpeg reads and that never goes on: each is given up after the stall timeout.
TEST_F(RecorderTest, AStalledStreamIsGivenUp) {
  const SilentListener silent;
  const std::string stalled = "http://" + silent.HostAndPort() + "/stalled";
  struct Case {
    std::string stream;
    std::string reason;
  };
  const Case cases[] = {
      {stalled + ".m3u8", "the playlist " + stalled + ".m3u8 could not be read: EReadTimeout"},
      {SetPlaylist({kWholeStream[0], stalled + ".ts", kWholeStream[2], kWholeStream[3]}),
       "1 of 4 segments could not be fetched; segment 1 (" + stalled +
           ".ts) after 3 tries: "
           "EReadTimeout"},
      {demo_.Service().StreamBase() + "/live.m3u8",
       "the stream stalled: ffmpeg reported no progress for 1 s"},
  };
  demo_.Streams().Write("live.m3u8",
                        "#EXTM3U\n#EXT-X-TARGETDURATION:11\n#EXTINF:10.0,\n" + stalled + ".ts\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stream);
    AddSeries("Stalled Clips", c.stream);
    const RunResult run = Record({"record", "--stall-timeout", "1", "--retry-pause", "0.1",
                                  "--attempts", "1", "Stalled Clips"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("not kept: Stalled Clips 第1回: " + c.reason), std::string::npos)
        << run.err;
    EXPECT_NE(run.out.find("failed 1: Stalled Clips 第1回 after 1 attempt"), std::string::npos)
        << run.out;
    EXPECT_EQ(WorkFiles(), std::set<std::string>{});
  }
}

struct FailureCase {
  std::string name;
  std::vector<std::string> arguments;
  std::map<std::string, std::string> files;  // written into the working folder
  // ONDOLIN_FIXED_FFMPEG_FOLDER may name a folder of tools: ONLY_FFMPEG (no ffprobe),
  // FAILING_FFPROBE (an ffprobe that fails), KILLED_FFMPEG (an ffmpeg that a signal ends).
  std::map<std::string, std::string> environment;
  int exitCode;
  std::string message;
  std::string history = {};      // the history's text before the run; none when empty
  std::string broadcastId = {};  // when set, a series "Own Clips" of one episode with it
};

// A folder of ffmpeg and ffprobe: the real ones unless a script is given.
std::string ToolFolder(const TempFolder& folder, const char* ffmpegScript,
                       const char* ffprobeScript, bool ffprobe = true) {
  for (const auto& [name, script] :
       {std::pair{"ffmpeg", ffmpegScript}, {"ffprobe", ffprobeScript}}) {
    const fs::path path = folder.Path() / name;
    if (script != nullptr) {
      folder.Write(name, script);
      fs::permissions(path, fs::perms::owner_all);
    } else if (ffprobe || std::string_view(name) == "ffmpeg") {
      fs::create_symlink(fs::path("/usr/bin") / name, path);
    }
  }
  return folder.Path().string();
}

class FailureTest : public RecorderTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(FailureTest, SaysWhatWentWrong) {
  const TempFolder onlyFfmpeg, failingFfprobe, killedFfmpeg;
  const std::map<std::string, std::string> folders{
      {"ONLY_FFMPEG", ToolFolder(onlyFfmpeg, nullptr, nullptr, false)},
      {"FAILING_FFPROBE", ToolFolder(failingFfprobe, nullptr, "#!/bin/sh\nexit 1\n")},
      {"KILLED_FFMPEG", ToolFolder(killedFfmpeg, "#!/bin/sh\nkill -9 $$\n", nullptr)}};
  std::map<std::string, std::string> environment;
  for (const auto& [name, value] : GetParam().environment) {
    environment[name] = folders.contains(value) ? folders.at(value) : value;
  }
  for (const auto& [name, text] : GetParam().files) work_.Write(name, text);
  const fs::path historyFile = HistoryFile();
  if (!GetParam().history.empty()) data_.Write("ondolin/history.jsonl", GetParam().history);
  if (!GetParam().broadcastId.empty()) {
    AddSeries("Own Clips", SetPlaylist(kWholeStream), GetParam().broadcastId);
  }
  const RunResult run = Record(GetParam().arguments, environment);
  EXPECT_EQ(run.exitCode, GetParam().exitCode) << run.err;
  EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
  // None of these can pass on another attempt.
  EXPECT_EQ(run.err.find("attempt 1 of"), std::string::npos) << run.err;
  EXPECT_EQ(WorkFiles(), std::set<std::string>{});
  EXPECT_EQ(ReadFileBytes(historyFile), GetParam().history);
  EXPECT_EQ(fs::exists(historyFile), !GetParam().history.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Runs, FailureTest,
    testing::Values(
        FailureCase{"BadKeyword", {"record", "(unclosed"}, {}, {}, 2, "bad keyword \"(unclosed\""},
        FailureCase{"NoKeywordAnywhere", {"record"}, {}, {}, 2, "no keyword given"},
        FailureCase{"UnknownOption",
                    {"record", "--everything", "x"},
                    {},
                    {},
                    2,
                    "unknown option --everything"},
        FailureCase{"StallTimeoutNotANumber",
                    {"record", "--stall-timeout", "2m", "x"},
                    {},
                    {},
                    2,
                    "--stall-timeout needs a whole number of seconds above 0"},
        FailureCase{"NothingMatches",
                    {"record", "存在しない番組"},
                    {},
                    {},
                    1,
                    "no series matches \"存在しない番組\""},
        FailureCase{"UnreachableHost",
                    {"record", "x"},
                    {{"cataloguehost.txt", "localhost:1"}},
                    {},
                    1,
                    "cannot download https://localhost:1/"},
        FailureCase{"NoFfmpeg",
                    {"record", "x"},
                    {},
                    {{"ONDOLIN_FIXED_FFMPEG_FOLDER", "/nonexistent"}},
                    1,
                    "ffmpeg is not in /nonexistent nor in a folder named by ffmpegdir.txt"},
        FailureCase{"NoFfprobe",
                    {"record", "x"},
                    {},
                    {{"ONDOLIN_FIXED_FFMPEG_FOLDER", "ONLY_FFMPEG"}},
                    1,
                    "ffprobe, which checks the recordings, is not beside ffmpeg"},
        FailureCase{"NoCommand", {}, {}, {}, 2, "no command given"},
        FailureCase{"UnknownCommand", {"frobnicate"}, {}, {}, 2, "unknown command frobnicate"},
        FailureCase{
            "HistoryWithArguments", {"history", "x"}, {}, {}, 2, "history takes no arguments"},
        FailureCase{"SearchWithoutKeyword",
                    {"search", "--json"},
                    {},
                    {},
                    2,
                    "search needs at least one keyword"},
        FailureCase{"CorruptHistory",
                    {"record", kShortSeries},
                    {},
                    {},
                    1,
                    "history.jsonl: line 2 is not a recording",
                    R"({"stream_url":"u","aa_contents_id":"b"})"
                    "\n"
                    R"({"stream_url": "cut)"},
        FailureCase{"CorruptHistoryListed",
                    {"history"},
                    {},
                    {},
                    1,
                    "history.jsonl: line 1 is not a recording",
                    "[]\n"},
        FailureCase{"BroadcastWithoutALength",
                    {"record", "Own Clips"},
                    {},
                    {},
                    1,
                    "not kept: Own Clips 第1回: its broadcast length cannot be read from "
                    "\"x;2025-05-01T09:00:00+09:00_2025-05-01T09:00:99+09:00\"",
                    "",
                    "x;2025-05-01T09:00:00+09:00_2025-05-01T09:00:99+09:00"},
        FailureCase{"FfprobeFails",
                    {"record", kShortSeries},
                    {},
                    {{"ONDOLIN_FIXED_FFMPEG_FOLDER", "FAILING_FFPROBE"}},
                    1,
                    "not kept: Short Test Clips 第3回: ffprobe cannot read the recording"},
        FailureCase{"FfmpegEndedByASignal",
                    {"record", kShortSeries},
                    {},
                    {{"ONDOLIN_FIXED_FFMPEG_FOLDER", "KILLED_FFMPEG"}},
                    1,
                    "not kept: Short Test Clips 第3回: ffmpeg was ended by signal 9"}),
    CaseName());

// The window and the recorder download through one function, which refuses a
// host text that is more than a host and port before anything is sent: both
// refuse the same cataloguehost.txt lines with the same class name.
TEST_F(RecorderTest, RefusesTheHostsTheWindowRefuses) {
  AddSeries("Host Clips", SetPlaylist(kWholeStream));
  const std::string host = demo_.Service().Host();
  struct Case {
    std::string what;
    std::string line;       // of cataloguehost.txt
    std::string className;  // empty: the documents download
  };
  const Case cases[] = {
      {"the service", host, ""},
      {"a path and query", "127.0.0.1:1/evil?x=", "EBadAddress"},
      {"a path on the service", host + "/x?q=", "EBadAddress"},
      {"a fragment", host + "#frag", "EBadAddress"},
      {"a user", "user@" + host, "EBadAddress"},
      {"a NUL", host + std::string(1, '\0') + "9", "EBadAddress"},
      {"a closed port", "127.0.0.1:1", "EIdSocketError"},
  };
  // The class name at the end of the recorder's message, empty when it succeeded.
  const auto recorderClass = [](const RunResult& run) -> std::string {
    if (run.exitCode == 0) return "";
    const size_t open = run.err.rfind('('), close = run.err.rfind(')');
    if (open == std::string::npos || close < open) return "(none in: " + run.err + ")";
    return run.err.substr(open + 1, close - open - 1);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    work_.Write("cataloguehost.txt", c.line);
    const size_t requests = demo_.Service().RequestLog().size();
    // As the window builds its addresses from the host it has read.
    const std::string windowHost = settings::ReadCatalogueHost(work_.Path());
    net::HttpClient client(CatalogueServiceProcess::CaFile());
    for (const std::string& address : {documents::NewArrivalsAddress(windowHost),
                                       documents::SeriesAddress(windowHost, "T999", "99")}) {
      RecordingMessages messages;
      catalogue::FetchDocument(client, platform::ToSystemCodePage(address), messages);
      EXPECT_EQ(messages.messages.empty() ? "" : messages.messages.front(), c.className) << address;
    }
    EXPECT_EQ(recorderClass(Record({"search", "."})), c.className);
    EXPECT_EQ(recorderClass(Record({"episodes", "T999", "99"})), c.className);
    if (!c.className.empty()) {
      EXPECT_EQ(demo_.Service().RequestLog().size(), requests);
    }
  }
}

// A catalogue on IPv6 loopback: the window's download and the recorder's both reach
// it from a cataloguehost.txt that names it as [::1]:port.
TEST_F(RecorderTest, BothProgramsReachAServiceOnIpv6) {
  CatalogueServiceProcess ipv6({}, true);
  ipv6.SetDocument("new_arrivals", R"({"corners": [{"id": 6, "title": "IPv6 Clips", "a": "",
      "b": "", "c": "", "d": "", "series_site_id": "T6", "corner_site_id": "01"}]})");
  work_.Write("cataloguehost.txt", ipv6.Host());
  ASSERT_EQ(settings::ReadCatalogueHost(work_.Path()).substr(0, 6), "[::1]:");

  net::HttpClient client(CatalogueServiceProcess::CaFile());
  RecordingMessages messages;
  const auto text = catalogue::FetchDocument(
      client,
      platform::ToSystemCodePage(
          documents::NewArrivalsAddress(settings::ReadCatalogueHost(work_.Path()))),
      messages);
  EXPECT_TRUE(messages.messages.empty()) << messages.messages.front();
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("IPv6 Clips"), std::string::npos);

  const RunResult search = Record({"search", "IPv6"});
  EXPECT_EQ(search.exitCode, 0) << search.err;
  EXPECT_NE(search.out.find("IPv6 Clips"), std::string::npos) << search.out;
  EXPECT_EQ(ipv6.RequestLog().size(), 2u);
}

// The ffmpeg processes whose parent is process.
std::set<pid_t> FfmpegChildren(pid_t process) {
  std::set<pid_t> children;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    pid_t pid = 0;
    const std::string name = entry.path().filename().string();
    if (std::from_chars(name.data(), name.data() + name.size(), pid).ec != std::errc()) continue;
    // "pid (comm) state ppid ...": the name may hold blanks, the last ')' ends it.
    const std::string stat = ReadFileBytes(entry.path() / "stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos || stat.find("(ffmpeg)") == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 1));
    char state = 0;
    pid_t parent = 0;
    rest >> state >> parent;
    if (parent == process) children.insert(pid);
  }
  return children;
}

// A process that is gone, or a zombie that nobody has reaped yet.
bool Ended(pid_t pid) {
  const std::string stat = ReadFileBytes("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = stat.rfind(')');
  return close == std::string::npos || stat.substr(close + 2, 1) == "Z";
}

class EndedRecorderTest : public RecorderTest, public testing::WithParamInterface<int> {};

// However the recorder alone is ended in the middle of a recording (its stream
// stalls after two segments), its ffmpeg ends too, and the next run records the
// episode with nothing left over.
TEST_P(EndedRecorderTest, TakesItsFfmpegWithIt) {
  const SilentListener silent;
  // A live playlist, which ffmpeg reads itself.
  AddSeries("Ended Clips",
            SetPlaylist({kWholeStream[0], kWholeStream[1],
                         "http://" + silent.HostAndPort() + "/seg.ts", kWholeStream[3]},
                        false));
  QProcess* running = Start({"record", "Ended Clips"});
  const pid_t recorder = static_cast<pid_t>(running->processId());
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  std::set<pid_t> ffmpeg;
  while (ffmpeg.empty() && std::chrono::steady_clock::now() < deadline) {
    ffmpeg = FfmpegChildren(recorder);
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_EQ(ffmpeg.size(), 1u) << "the recording did not start";
  kill(recorder, GetParam());
  const RunResult ended = Finish(running);
  while (!Ended(*ffmpeg.begin()) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_TRUE(Ended(*ffmpeg.begin())) << "ffmpeg outlived the recorder";
  EXPECT_FALSE(fs::exists(work_.Path() / "Ended Clips 第1回.m4a"));
  if (GetParam() != SIGKILL) {
    EXPECT_NE(ended.err.find("not kept: Ended Clips 第1回: the run was ended by signal " +
                             std::to_string(GetParam())),
              std::string::npos)
        << ended.err;
  }

  SetPlaylist(kWholeStream);
  const RunResult again = Record({"record", "Ended Clips"});
  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(WorkFiles(), std::set<std::string>{"Ended Clips 第1回.m4a"});
}

INSTANTIATE_TEST_SUITE_P(Signals, EndedRecorderTest,
                         testing::Values(SIGTERM, SIGHUP, SIGINT, SIGKILL),
                         [](const testing::TestParamInfo<int>& signal) {
                           return std::string(sigabbrev_np(signal.param));
                         });

struct DiskCase {
  std::string name;
  std::string folder;  // "out" in the working folder, or "history" for the history's
  std::string mount;   // options of the tmpfs mounted there
  bool fill;           // filled up to its size before the run
  std::string message;
  std::string left;  // the files left in the folder, each followed by '|'
};

class DiskTest : public RecorderTest, public testing::WithParamInterface<DiskCase> {};

// A folder that cannot take what the run writes (a small tmpfs, mounted in a mount
// namespace of the run's own): the run says why, and leaves no temporary file.
TEST_P(DiskTest, NamesTheCauseAndLeavesNoTemporaryFile) {
  const DiskCase& c = GetParam();
  const fs::path folder = c.folder == "out" ? work_.Path() / "out" : data_.Path() / "ondolin";
  fs::create_directories(folder);
  const std::string script =
      "mount -t tmpfs -o \"$2\" tmpfs \"$1\" || exit 99\n"
      "if [ \"$3\" = fill ]; then cat /dev/zero > \"$1/filler\" 2>/dev/null; fi\n"
      "shift 3\n\"$@\"\ncode=$?\n"
      "echo \"left: $(ls -A \"$0\" | grep -v '^filler$' | tr '\\n' '|')\"\nexit $code\n";
  const RunResult run = Finish(
      Start({"-m", "sh", "-c", script, folder.string(), folder.string(), c.mount,
             c.fill ? "fill" : "", ONDOLIN_RECORD_BINARY, "record", "--dir", "out", kShortSeries},
            {}, "unshare"));
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("attempt 1 of"), std::string::npos) << run.err;  // it cannot pass
  EXPECT_NE(run.out.find("left: " + c.left + "\n"), std::string::npos) << run.out;
}

INSTANTIATE_TEST_SUITE_P(
    Folders, DiskTest,
    testing::Values(DiskCase{"FullRecordingFolder", "out", "size=4k", false,
                             "No space left on device; it will be tried again", ""},
                    DiskCase{"ReadOnlyRecordingFolder", "out", "ro", false,
                             "cannot write beside ./out/Short Test Clips 第3回.m4a: Read-only "
                             "file system",
                             ""},
                    // What the run remembers is written before it records.
                    DiskCase{"FullHistoryFolder", "history", "size=16k", true,
                             "remembered.jsonl.new: No space left on device", "history.lock|"},
                    DiskCase{"ReadOnlyHistoryFolder", "history", "ro", false,
                             "Read-only file system", ""}),
    CaseName());

TEST_F(RecorderTest, SearchAndEpisodesListWhatTheCatalogueHolds) {
  const RunResult search = Record({"search", "--json", kShortSeries});
  EXPECT_EQ(search.exitCode, 0) << search.err;
  EXPECT_NE(search.out.find(R"("title":"Short Test Clips")"), std::string::npos) << search.out;
  const auto field = [&](const std::string& name) {
    const size_t start = search.out.find("\"" + name + "\":\"") + name.size() + 4;
    return search.out.substr(start, search.out.find('"', start) - start);
  };

  const RunResult episodes = Record({"episodes", field("site_id"), field("corner_site_id")});
  EXPECT_EQ(episodes.exitCode, 0) << episodes.err;
  EXPECT_NE(episodes.out.find("Short Test Clips 第2回\t2025年5月8日(木)午前9:00放送\t" +
                              demo_.Service().StreamBase()),
            std::string::npos)
      << episodes.out;
  EXPECT_NE(episodes.out.find("\t0:30\n"), std::string::npos) << episodes.out;

  EXPECT_EQ(Record({"search", "存在しない番組"}).exitCode, 1);
  EXPECT_EQ(Record({"episodes", "only-one"}).exitCode, 2);
}

// Keywords that match the same series list it once, where the first of them found it:
// the short series first, then every other series of the catalogue.
TEST_F(RecorderTest, SearchListsASeriesThatTwoKeywordsMatchOnce) {
  const auto lines = [](const std::string& text) {
    std::vector<std::string> split;
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1)
      split.push_back(text.substr(start, end - start));
    return split;
  };
  const RunResult all = Record({"search", "."});
  const RunResult both = Record({"search", kShortSeries, ".", kShortSeries});
  ASSERT_EQ(all.exitCode, 0) << all.err;
  ASSERT_EQ(both.exitCode, 0) << both.err;
  const std::vector<std::string> every = lines(all.out);
  const std::vector<std::string> listed = lines(both.out);
  ASSERT_GT(every.size(), 1u) << all.out;
  ASSERT_EQ(listed.size(), every.size()) << both.out;
  EXPECT_TRUE(listed[0].starts_with("Short Test Clips\t")) << both.out;
  std::vector<std::string> rest = every;
  std::erase(rest, listed[0]);
  EXPECT_EQ(std::vector<std::string>(listed.begin() + 1, listed.end()), rest);
}

// Ten 4-second segments of a tone, tone/seg00.ts to tone/seg09.ts, in folder (the
// encoder's last short segment goes unused): 40 seconds of 8 kHz AAC.
void MakeTone(const fs::path& folder) {
  fs::create_directories(folder / "tone");
  QProcess ffmpeg;
  ffmpeg.start(
      QStringLiteral("ffmpeg"),
      {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
       QStringLiteral("-i"), QStringLiteral("sine=frequency=440:sample_rate=8000:duration=40"),
       QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"), QStringLiteral("8k"),
       QStringLiteral("-f"), QStringLiteral("hls"), QStringLiteral("-hls_time"),
       QStringLiteral("4"), QStringLiteral("-hls_list_size"), QStringLiteral("0"),
       QStringLiteral("-hls_segment_filename"),
       QString::fromStdString((folder / "tone" / "seg%02d.ts").string()),
       QString::fromStdString((folder / "tone" / "index.m3u8").string())});
  ASSERT_TRUE(ffmpeg.waitForFinished(kRecorderDeadlineMs));
  ASSERT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
}

// The tone's segment number, or a name that answers 404 where it is missing.
std::string ToneSegment(int number, bool missing = false) {
  char name[32];
  std::snprintf(name, sizeof name, "tone/%s%02d.ts", missing ? "gone" : "seg", number);
  return name;
}

// A playlist over segments, each 4 seconds.
std::string Playlist(const std::vector<std::string>& segments) {
  std::string playlist = "#EXTM3U\n#EXT-X-TARGETDURATION:5\n#EXT-X-PLAYLIST-TYPE:VOD\n";
  for (const std::string& segment : segments) playlist += "#EXTINF:4.0,\n" + segment + "\n";
  return playlist + "#EXT-X-ENDLIST\n";
}

// A stream over ten tone segments at streams' address name.
std::string TenSegments(StreamServer& streams, const std::string& name) {
  MakeTone(streams.Files().Path());
  std::vector<std::string> segments;
  for (int number = 0; number < 10; ++number) segments.push_back(ToneSegment(number));
  streams.Files().Write(name, Playlist(segments));
  return streams.Address(name);
}

// ffprobe's account of a real recording with a segment missing inside: the
// container claims the whole 40 seconds, the packets hold 36, and the check sees
// the gap without ffmpeg's warnings.
TEST(PacketCheckTest, SeesTheGapTheContainerHides) {
  const TempFolder folder;
  MakeTone(folder.Path());
  for (const bool hole : {false, true}) {
    SCOPED_TRACE(hole ? "a segment missing" : "whole");
    std::vector<std::string> segments;
    for (int number = 0; number < 10; ++number)
      segments.push_back(ToneSegment(number, hole && number == 4));
    folder.Write("local.m3u8", Playlist(segments));
    const fs::path recording = folder.Path() / "local.m4a";
    QProcess ffmpeg;
    ffmpeg.start(
        QStringLiteral("ffmpeg"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-i"),
         QString::fromStdString((folder.Path() / "local.m3u8").string()), QStringLiteral("-bsf"),
         QStringLiteral("aac_adtstoasc"), QStringLiteral("-c"), QStringLiteral("copy"),
         QString::fromStdString(recording.string())});
    ASSERT_TRUE(ffmpeg.waitForFinished(kRecorderDeadlineMs));
    QProcess ffprobe;
    QStringList arguments;
    for (const std::string& argument : record::ProbeArguments())
      arguments << QString::fromStdString(argument);
    ffprobe.start(QStringLiteral("ffprobe"),
                  arguments << QString::fromStdString(recording.string()));
    ASSERT_TRUE(ffprobe.waitForFinished(kRecorderDeadlineMs));
    const auto probed = record::ParseProbeOutput(ffprobe.readAllStandardOutput().toStdString());
    ASSERT_TRUE(probed);
    EXPECT_NEAR(probed->seconds.value_or(0), 40, 0.5);
    EXPECT_NEAR(probed->audioSeconds.value_or(0), hole ? 36 : 40, 0.5);
    EXPECT_NEAR(probed->gapSeconds, hole ? 4 : 0, 0.5);
    EXPECT_EQ(record::RejectionReason(*probed, 40),
              hole ? std::optional<std::string>("it misses 0:04 of audio in gaps") : std::nullopt);
  }
}

struct HoleCase {
  std::string name;
  std::set<int> missing;  // of the ten segments, those that answer 404
};

class HoleTest : public RecorderTest, public testing::WithParamInterface<HoleCase> {};

// ffmpeg steps over a segment that answers 404 and carries the timestamps on, so
// that the file's container still claims the whole length: a recording with any
// segment missing is not kept, after every attempt, and a whole one is.
TEST_P(HoleTest, OnlyAWholeStreamIsKept) {
  StreamServer streams;
  MakeTone(streams.Files().Path());
  std::vector<std::string> segments;
  for (int number = 0; number < 10; ++number)
    segments.push_back(ToneSegment(number, GetParam().missing.contains(number)));
  streams.Files().Write("holes.m3u8", Playlist(segments));
  AddSeries("Hole Clips", streams.Address("holes.m3u8"));

  const RunResult run = Record({"record", "--retry-pause", "0.1", "Hole Clips"});
  const size_t missing = GetParam().missing.size();
  if (missing == 0) {
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(WorkFiles(), std::set<std::string>{"Hole Clips 第1回.m4a"});
    ASSERT_EQ(History().size(), 1u);
    EXPECT_NEAR(History()[0].seconds, 40, 0.5);
    return;
  }
  EXPECT_EQ(run.exitCode, 1);
  const int first = *GetParam().missing.begin();
  EXPECT_NE(run.err.find("not kept: Hole Clips 第1回: " + std::to_string(missing) +
                         " of 10 segments could not be fetched; segment " + std::to_string(first) +
                         " (" + ToneSegment(first, true) + ") after 3 tries: "),
            std::string::npos)
      << run.err;
  // Each attempt asked for it again, three times.
  EXPECT_EQ(streams.Requests(ToneSegment(first, true)), 9);
  EXPECT_EQ(WorkFiles(), std::set<std::string>{});
  EXPECT_TRUE(History().empty());
}

INSTANTIATE_TEST_SUITE_P(Segments, HoleTest,
                         testing::Values(HoleCase{"Whole", {}}, HoleCase{"OneOfTen", {4}},
                                         HoleCase{"TwoAdjacent", {4, 5}},
                                         HoleCase{"FourApart", {1, 3, 5, 7}},
                                         HoleCase{"TheFirst", {0}}, HoleCase{"TheLast", {9}}),
                         CaseName());

std::string Repeated(std::string_view text, size_t times) {
  std::string repeated;
  for (size_t i = 0; i < times; ++i) repeated += text;
  return repeated;
}

// A broadcast identifier of a broadcast that starts at start, on a whole minute,
// and lasts seconds.
std::string BroadcastOf(const std::string& start, int seconds = 40) {
  char end[4];
  std::snprintf(end, sizeof end, "%02d", seconds);
  return "x;T999-01;" + start + "+09:00_" + start.substr(0, 17) + end + "+09:00";
}

struct NameCase {
  std::string name;
  std::vector<std::pair<std::string, std::string>> episodes;  // title, start (local time)
  std::string fileBefore;       // in the working folder, unknown to the history; may be empty
  std::set<std::string> files;  // in the working folder after the run, fileBefore included
};

class NameTest : public RecorderTest, public testing::WithParamInterface<NameCase> {};

// Every episode gets a file of its own, within the 255 bytes a name may take with
// the temporary name's additions, and a file the history does not know stays.
TEST_P(NameTest, EachEpisodeKeepsAFileOfItsOwn) {
  const std::string stream = SetPlaylist(kWholeStream);
  std::vector<Episode> episodes;
  for (const auto& [title, start] : GetParam().episodes)
    episodes.push_back({title, stream, BroadcastOf(start)});
  AddCorner("Named Clips", "T999");
  SetEpisodes("T999", episodes);
  if (!GetParam().fileBefore.empty()) work_.Write(GetParam().fileBefore, "the window's recording");

  const RunResult run = Record({"record", "--all", "Named Clips"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(WorkFiles(), GetParam().files);
  EXPECT_EQ(History().size(), episodes.size());
  if (!GetParam().fileBefore.empty()) {
    EXPECT_EQ(ReadFileBytes(work_.Path() / GetParam().fileBefore), "the window's recording");
  }
  // The temporary name adds ".", "." with up to 10 digits, and ".part".
  for (const std::string& file : GetParam().files) EXPECT_LE(file.size() + 17, 255u) << file;
}

INSTANTIATE_TEST_SUITE_P(
    Titles, NameTest,
    testing::Values(
        NameCase{"SameTitleOnTwoDays",
                 {{"夜のニュース", "2025-05-01T21:00:00"}, {"夜のニュース", "2025-05-02T21:00:00"}},
                 "",
                 {"夜のニュース.m4a", "夜のニュース 2025-05-02.m4a"}},
        NameCase{"SameTitleThriceADay",
                 {{"夜のニュース", "2025-05-01T09:00:00"},
                  {"夜のニュース", "2025-05-01T12:00:00"},
                  {"夜のニュース", "2025-05-01T21:00:00"}},
                 "",
                 {"夜のニュース.m4a", "夜のニュース 2025-05-01.m4a",
                  "夜のニュース 2025-05-01 x;T999-01;2025-05-01T210000+0900_2025-05-01T210040+"
                  "0900.m4a"}},
        NameCase{"AFileTheWindowRecorded",
                 {{"夜のニュース", "2025-05-01T21:00:00"}},
                 "夜のニュース.m4a",
                 {"夜のニュース.m4a", "夜のニュース 2025-05-01.m4a"}},
        NameCase{"TitleThatJustFits",
                 {{std::string(234, 'a'), "2025-05-01T21:00:00"}},
                 "",
                 {std::string(234, 'a') + ".m4a"}},
        NameCase{"TitleAByteTooLong",
                 {{std::string(235, 'a'), "2025-05-01T21:00:00"}},
                 "",
                 {std::string(234, 'a') + ".m4a"}},
        NameCase{"TitleOver255Bytes",
                 {{Repeated("あ", 100), "2025-05-01T21:00:00"}},
                 "",
                 {Repeated("あ", 78) + ".m4a"}},
        NameCase{"LongTitleOnTwoDays",
                 {{Repeated("あ", 100), "2025-05-01T21:00:00"},
                  {Repeated("あ", 100), "2025-05-02T21:00:00"}},
                 "",
                 {Repeated("あ", 78) + ".m4a", Repeated("あ", 74) + " 2025-05-02.m4a"}}),
    CaseName());

// An episode is known by its broadcast identifier: recordings whose streams move to
// new addresses are not recorded again.
TEST_F(RecorderTest, AMovedStreamIsTheSameEpisode) {
  ASSERT_EQ(Record({"record", "--all", kShortSeries}).exitCode, 0);
  ASSERT_EQ(History().size(), 3u);
  const fs::path series = demo_.Service().Data().Path() / "series" / "1526099_99.json";
  std::string document = ReadFileBytes(series);
  const std::string streams = "\"/streams/";
  ASSERT_NE(document.find(streams), std::string::npos);
  for (size_t at = document.find(streams); at != std::string::npos;
       at = document.find(streams, at + 1)) {
    document.insert(at + 1, "/moved");
  }
  demo_.Service().Data().Write("series/1526099_99.json", document);
  ASSERT_NE(Record({"episodes", "1526099", "99"}).out.find("/moved/streams/"), std::string::npos);

  const RunResult moved = Record({"record", "--all", kShortSeries});
  EXPECT_EQ(moved.exitCode, 0) << moved.err;
  EXPECT_NE(moved.out.find("nothing new to record"), std::string::npos) << moved.out;
  EXPECT_EQ(History().size(), 3u);
}

struct StatusCase {
  std::string name;
  std::string document;  // that answers with the status
  std::string head;
  std::string body;
};

class StatusTest : public RecorderTest, public testing::WithParamInterface<StatusCase> {};

// An error status is a failure for the recorder, which runs unattended (the window
// reads the body as the document); the next run that sees the document records.
TEST_P(StatusTest, IsAFailureAndTheNextRunRecords) {
  AddSeries("Status Clips", SetPlaylist(kWholeStream));
  const TempFolder& data = demo_.Service().Data();
  const std::string document = ReadFileBytes(data.Path() / (GetParam().document + ".json"));
  data.Write(GetParam().document + ".json", GetParam().body);
  data.Write(GetParam().document + ".head", GetParam().head);

  const RunResult failed = Record({"record", "Status Clips"});
  EXPECT_EQ(failed.exitCode, 1);
  EXPECT_NE(failed.err.find("the catalogue answered with status " +
                            GetParam().head.substr(0, GetParam().head.find('\n'))),
            std::string::npos)
      << failed.err;
  EXPECT_EQ(failed.err.find("no series matches"), std::string::npos) << failed.err;
  EXPECT_EQ(failed.out.find("nothing new to record"), std::string::npos) << failed.out;
  EXPECT_EQ(WorkFiles(), std::set<std::string>{});

  data.Write(GetParam().document + ".json", document);
  fs::remove(data.Path() / (GetParam().document + ".head"));
  const RunResult next = Record({"record", "Status Clips"});
  EXPECT_EQ(next.exitCode, 0) << next.err;
  EXPECT_EQ(WorkFiles(), std::set<std::string>{"Status Clips 第1回.m4a"});
}

INSTANTIATE_TEST_SUITE_P(Answers, StatusTest,
                         testing::Values(StatusCase{"SeriesUnavailable", "series/T999_99", "503",
                                                    R"({"error":"x"})"},
                                         StatusCase{"NewArrivalsMoved", "new_arrivals",
                                                    "302\nLocation: /elsewhere", "{}"},
                                         StatusCase{"NewArrivalsServerError", "new_arrivals", "500",
                                                    R"({"corners": []})"}),
                         CaseName());

// The smallest loss of the daily run: an episode whose stream fails on the first
// day is recorded on the second, when it works and a newer episode is listed too.
TEST_F(RecorderTest, ADailyRunRecordsAFailedEpisodeOnceANewerOneIsListed) {
  StreamServer streams;
  MakeTone(streams.Files().Path());
  std::vector<std::string> segments;
  for (int number = 0; number < 10; ++number) segments.push_back(ToneSegment(number));
  AddCorner("Daily Clips", "T999");
  const Episode first{"Daily Clips 1", streams.Address("one.m3u8"),
                      BroadcastOf("2025-05-01T09:00:00")};
  SetEpisodes("T999", {first});
  const RunResult day1 = Record({"record", "--retry-pause", "0.1", "Daily Clips"});
  EXPECT_EQ(day1.exitCode, 1);
  EXPECT_NE(day1.err.find("not kept: Daily Clips 1: "), std::string::npos) << day1.err;

  streams.Files().Write("one.m3u8", Playlist(segments));
  streams.Files().Write("two.m3u8", Playlist(segments));
  SetEpisodes(
      "T999",
      {first, {"Daily Clips 2", streams.Address("two.m3u8"), BroadcastOf("2025-05-02T09:00:00")}});
  const RunResult day2 = Record({"record", "--retry-pause", "0.1", "Daily Clips"});
  EXPECT_EQ(day2.exitCode, 0) << day2.err;
  EXPECT_EQ(WorkFiles(), (std::set<std::string>{"Daily Clips 1.m4a", "Daily Clips 2.m4a"}));
}

// Two runs with histories of their own record into one folder at once: the second
// leaves the first one's temporary file alone, and neither replaces the other's
// recording.
TEST_F(RecorderTest, RunsWithSeparateHistoriesShareAFolder) {
  StreamServer streams;
  const std::string stream = TenSegments(streams, "shared.m3u8");
  // The first run is still recording when the second one starts.
  streams.Delay(ToneSegment(5), 3s);
  AddSeries("Shared Clips", stream);
  const TempFolder otherData;

  QProcess* first = Start({"record", "--retry-pause", "0.1", "Shared Clips"});
  ASSERT_TRUE(AwaitTemporaryFile()) << "the first recording did not start";
  const RunResult second = Record({"record", "--retry-pause", "0.1", "Shared Clips"},
                                  {{"XDG_DATA_HOME", otherData.Path().string()}});
  const RunResult firstRun = Finish(first);

  EXPECT_EQ(firstRun.exitCode, 0) << firstRun.err;
  EXPECT_EQ(second.exitCode, 0) << second.err;
  // The name was settled before either fetched, not found taken at the end.
  EXPECT_EQ(second.err.find("was taken while it was recorded"), std::string::npos) << second.err;
  EXPECT_EQ(WorkFiles(),
            (std::set<std::string>{"Shared Clips 第1回.m4a", "Shared Clips 第1回 2025-05-01.m4a"}));
  const auto otherHistory =
      record::ParseHistory(ReadFileBytes(otherData.Path() / "ondolin" / "history.jsonl"));
  ASSERT_EQ(History().size(), 1u);
  ASSERT_EQ(otherHistory.size(), 1u);
  EXPECT_NE(History()[0].file, otherHistory[0].file);
}

// One episode of the simulated days.
struct DayEpisode {
  std::string name;    // its stream's name, and how the test knows it
  std::string siteId;  // its series
  std::string title;
  std::string start;    // the broadcast's start, local time; it lasts 8 seconds
  int from, to;         // the days on which it is listed
  int worksFrom;        // the first day its stream works; 0: never
  int failsOnceOn = 0;  // on that day its stream fails once before it works
  int movesOn = 0;      // from that day on its stream has another address
};

// A catalogue that changes every day, and the recorder run once a day as its
// timer runs it: with keys.txt, neither --latest nor --all.
TEST_F(RecorderTest, ADailyRunOverChangingDaysLosesNothingAndRecordsNothingTwice) {
  const std::string news = "夜のニュース";  // the title of both daily editions
  const std::string talk = "週末トーク";
  std::vector<DayEpisode> episodes;
  for (int day = 1; day <= 5; ++day) {
    const std::string date = "2025-05-0" + std::to_string(day);
    for (const auto& [edition, hour] : {std::pair{"m", "07"}, {"e", "19"}}) {
      episodes.push_back({"a" + std::to_string(day) + edition, "T1", news,
                          date + "T" + hour + ":00:00", day, day + 2, day});
    }
  }
  episodes[4].failsOnceOn = 3;  // a3m: works on the retry
  episodes[3].movesOn = 4;      // a2e: a new address, the same broadcast
  const auto talkEpisode = [&](int number, int to, int worksFrom) {
    episodes.push_back({"b" + std::to_string(number), "T2",
                        talk + " 第" + std::to_string(number) + "回",
                        "2025-05-0" + std::to_string(number) + "T12:00:00", number, to, worksFrom});
  };
  talkEpisode(1, 4, 2);  // fails until a newer episode is listed, then works
  talkEpisode(2, 5, 2);
  talkEpisode(3, 5, 0);  // fails every time
  talkEpisode(4, 5, 4);  // first listed on the day the series answers 503
  talkEpisode(5, 5, 5);
  constexpr int kUnavailableDay = 4;  // the day T2 answers 503

  StreamServer streams;
  MakeTone(streams.Files().Path());
  const std::string playlist = Playlist({ToneSegment(0), ToneSegment(1)});
  const TempFolder& data = demo_.Service().Data();
  data.Write("new_arrivals.json", R"({"corners": [
      {"id": 1, "title": ")" + news + R"(", "a": "", "b": "", "c": "", "d": "",
       "series_site_id": "T1", "corner_site_id": "99"},
      {"id": 2, "title": ")" + talk + R"(", "a": "", "b": "", "c": "", "d": "",
       "series_site_id": "T2", "corner_site_id": "99"}]})");
  work_.Write("keys.txt", "^" + news + "$\n^" + talk + "$\n");

  struct Day {
    int exitCode;
    std::string lastLine;
  };
  // On day 1 each series' latest; then every episode first listed later, once.
  const Day expected[] = {
      {1, "recorded 1, there already 0, failed 1: " + talk + " 第1回 after 3 attempts"},
      {0, "recorded 4, there already 1, failed 0"},
      {1, "recorded 2, there already 5, failed 1: " + talk + " 第3回 after 3 attempts"},
      {1, "recorded 2, there already 4, failed 0; 1 series could not be read"},
      {1, "recorded 4, there already 5, failed 1: " + talk + " 第3回 after 3 attempts"},
  };
  for (int day = 1; day <= 5; ++day) {
    SCOPED_TRACE("day " + std::to_string(day));
    std::map<std::string, std::vector<Episode>> listed;
    for (const DayEpisode& episode : episodes) {
      const std::string stream =
          episode.name + (episode.movesOn != 0 && day >= episode.movesOn ? "-moved" : "") + ".m3u8";
      if (episode.worksFrom != 0 && day >= episode.worksFrom) {
        streams.Files().Write(stream, playlist);
      } else {
        fs::remove(streams.Files().Path() / stream);
      }
      if (episode.failsOnceOn == day) streams.FailNext(stream, 1);
      if (day >= episode.from && day <= episode.to) {
        listed[episode.siteId].push_back(
            {episode.title, streams.Address(stream), BroadcastOf(episode.start, 8)});
      }
    }
    for (const auto& [siteId, list] : listed) SetEpisodes(siteId, list);
    if (day == kUnavailableDay) data.Write("series/T2_99.head", "503");
    if (day != kUnavailableDay) fs::remove(data.Path() / "series/T2_99.head");

    const RunResult run = Record({"record", "--retry-pause", "0.1", "--dir", "out"});
    EXPECT_EQ(run.exitCode, expected[day - 1].exitCode) << run.err;
    EXPECT_TRUE(run.out.ends_with("\n" + expected[day - 1].lastLine + "\n")) << run.out;
    const bool failingListed = day >= 3 && day != kUnavailableDay;
    EXPECT_EQ(run.err.find("not kept: " + talk + " 第3回: ") != std::string::npos, failingListed)
        << run.err;
    if (day == 5) {
      EXPECT_NE(run.err.find("(it has failed on 2 runs)"), std::string::npos) << run.err;
    }
    if (day == kUnavailableDay) {
      EXPECT_NE(run.err.find("status 503"), std::string::npos) << run.err;
    }
  }

  // The episodes that had to be recorded: each series' latest on day 1, and every
  // one first listed later whose stream worked on a day it was listed.
  std::multiset<std::string> recordedIds;
  for (const auto& entry : History()) recordedIds.insert(entry.key.broadcastId);
  std::multiset<std::string> expectedIds;
  for (const DayEpisode& episode : episodes) {
    const bool latestOnDay1 = episode.name == "a1e" || episode.name == "b1";
    const bool works = episode.worksFrom != 0 && episode.worksFrom <= episode.to;
    if (latestOnDay1 || (episode.from > 1 && works))
      expectedIds.insert(BroadcastOf(episode.start, 8));
  }
  EXPECT_EQ(recordedIds, expectedIds);

  // Each in a file of its own, and nothing else in the folder.
  std::set<std::string> historyFiles;
  for (const auto& entry : History()) historyFiles.insert(fs::path(entry.file).filename().string());
  std::set<std::string> folderFiles;
  for (const auto& entry : fs::directory_iterator(work_.Path() / "out"))
    folderFiles.insert(entry.path().filename().string());
  EXPECT_EQ(historyFiles.size(), History().size());
  EXPECT_EQ(folderFiles, historyFiles);

  // What the run remembers: the edition passed over on the first day, and the
  // episode that still fails; the one recorded after failing is forgotten.
  const std::string remembered = ReadFileBytes(data_.Path() / "ondolin" / "remembered.jsonl");
  EXPECT_NE(remembered.find(R"("aa_contents_id":")" + BroadcastOf(episodes[0].start, 8) +
                            R"(","corner_site_id":"99","kind":"passed_over")"),
            std::string::npos)
      << remembered;
  EXPECT_NE(remembered.find(R"("failed_runs":2,"kind":"failed")"), std::string::npos) << remembered;
  EXPECT_EQ(remembered.find(talk + " 第1回"), std::string::npos) << remembered;
}

// The parts a run left in the parts folders, by file name.
std::set<std::string> PartsIn(const fs::path& folder) {
  std::set<std::string> parts;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.path().extension() == ".ts") parts.insert(entry.path().filename().string());
  }
  return parts;
}

// Over a link that answers each request late, the segments are fetched side by
// side on kept connections, each once, and the recording is whole.
TEST_F(RecorderTest, FetchesEachSegmentOnceOverASlowLink) {
  StreamServer streams;
  streams.DelayEvery(50ms);
  AddSeries("Slow Clips", TenSegments(streams, "slow.m3u8"));

  const RunResult run = Record({"record", "Slow Clips"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  for (int number = 0; number < 10; ++number)
    EXPECT_EQ(streams.Requests(ToneSegment(number)), 1) << number;
  EXPECT_LE(streams.Connections(), 8);
  ASSERT_EQ(History().size(), 1u);
  EXPECT_NEAR(History()[0].seconds, 40, 0.5);
  EXPECT_EQ(WorkFiles(), std::set<std::string>{"Slow Clips 第1回.m4a"});
  EXPECT_TRUE(PartsFolders().empty());
}

// A segment that fails is asked for again on its own, within the attempt: twice
// failing, it is kept on its third request; always failing, the recording is not
// kept, and the segment is named.
TEST_F(RecorderTest, AFailingSegmentIsTriedAgainOnItsOwn) {
  StreamServer streams;
  AddSeries("Retried Clips", TenSegments(streams, "retried.m3u8"));
  streams.FailNext(ToneSegment(3), 2);
  const RunResult passing = Record({"record", "--attempts", "1", "Retried Clips"});
  EXPECT_EQ(passing.exitCode, 0) << passing.err;
  EXPECT_EQ(streams.Requests(ToneSegment(3)), 3);
  EXPECT_EQ(streams.Requests(ToneSegment(4)), 1);

  const int before = streams.Requests(ToneSegment(6));
  streams.FailNext(ToneSegment(6), 1000);
  fs::remove(work_.Path() / "Retried Clips 第1回.m4a");
  fs::remove(HistoryFile());
  const RunResult failing = Record({"record", "--attempts", "1", "Retried Clips"});
  EXPECT_EQ(failing.exitCode, 1);
  EXPECT_NE(failing.err.find("not kept: Retried Clips 第1回: 1 of 10 segments could not be "
                             "fetched; segment 6 (tone/seg06.ts) after 3 tries: "),
            std::string::npos)
      << failing.err;
  EXPECT_EQ(streams.Requests(ToneSegment(6)) - before, 3);
  EXPECT_EQ(WorkFiles(), std::set<std::string>{});
}

class ResumeTest : public RecorderTest, public testing::WithParamInterface<int> {};

// Broken off after half its segments, by a signal it hears or one it cannot, a
// recording goes on where it stopped: the next run fetches only what is missing.
TEST_P(ResumeTest, FetchesOnlyWhatIsMissing) {
  StreamServer streams;
  const std::string stream = TenSegments(streams, "resumed.m3u8");
  for (int number = 5; number < 10; ++number) streams.Hold(ToneSegment(number));
  AddSeries("Resumed Clips", stream);

  QProcess* running = Start({"record", "--connections", "4", "Resumed Clips"});
  ASSERT_TRUE(PollUntil([&] { return PartsIn(work_.Path()).size() == 5; }, 30s))
      << "the first half did not arrive";
  kill(static_cast<pid_t>(running->processId()), GetParam());
  const RunResult ended = Finish(running);
  streams.ReleaseAll();
  if (GetParam() != SIGKILL) {
    EXPECT_NE(ended.err.find("not kept: Resumed Clips 第1回: the run was ended by signal " +
                             std::to_string(GetParam())),
              std::string::npos)
        << ended.err;
  }
  EXPECT_EQ(PartsFolders().size(), 1u);
  EXPECT_EQ(PartsIn(work_.Path()).size(), 5u);

  const RunResult again = Record({"record", "Resumed Clips"});
  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_NE(again.out.find("going on with the parts fetched before"), std::string::npos)
      << again.out;
  for (int number = 0; number < 5; ++number)
    EXPECT_EQ(streams.Requests(ToneSegment(number)), 1) << number;
  ASSERT_EQ(History().size(), 1u);
  EXPECT_NEAR(History()[0].seconds, 40, 0.5);
  EXPECT_EQ(WorkFiles(), std::set<std::string>{"Resumed Clips 第1回.m4a"});
  EXPECT_TRUE(PartsFolders().empty());
}

INSTANTIATE_TEST_SUITE_P(Signals, ResumeTest, testing::Values(SIGTERM, SIGKILL),
                         [](const testing::TestParamInfo<int>& signal) {
                           return std::string(sigabbrev_np(signal.param));
                         });

// An episode that failed and then leaves the catalogue is given up once, in the
// run's last line and its exit status, and its parts go with it; as does a
// temporary file that a killed run left for an episode no longer recorded.
TEST_F(RecorderTest, AnEpisodeThatLeavesTheCatalogueIsGivenUpWithItsParts) {
  StreamServer streams;
  const std::string stream = TenSegments(streams, "leaving.m3u8");
  streams.FailNext(ToneSegment(7), 1000);
  AddCorner("Leaving Clips", "T999");
  SetEpisodes("T999", {{"Leaving Clips 1", stream, BroadcastOf("2025-05-01T09:00:00")}});
  const RunResult failed = Record({"record", "--attempts", "1", "Leaving Clips"});
  EXPECT_EQ(failed.exitCode, 1);
  EXPECT_EQ(PartsFolders().size(), 1u);
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
  const std::string leftover = ".Other Clips 1." + std::to_string(gone) + ".part.m4a";
  work_.Write(leftover, "cut");

  streams.FailNext(ToneSegment(7), 0);
  SetEpisodes("T999", {{"Leaving Clips 2", stream, BroadcastOf("2025-05-02T09:00:00")}});
  const RunResult left = Record({"record", "--attempts", "1", "Leaving Clips"});
  EXPECT_EQ(left.exitCode, 1) << left.err;
  EXPECT_TRUE(left.out.ends_with(
      "recorded 1, there already 0, failed 0; given up 1: Leaving Clips 1 (no longer listed)\n"))
      << left.out;
  EXPECT_TRUE(PartsFolders().empty());
  EXPECT_EQ(WorkFiles(), std::set<std::string>{"Leaving Clips 2.m4a"});
  EXPECT_EQ(ReadFileBytes(data_.Path() / "ondolin" / "remembered.jsonl").find("\"failed\""),
            std::string::npos);

  const RunResult next = Record({"record", "Leaving Clips"});
  EXPECT_EQ(next.exitCode, 0) << next.err;
  EXPECT_EQ(next.out.find("given up"), std::string::npos) << next.out;
}

}  // namespace
