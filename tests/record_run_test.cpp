// The recorder's runs on both systems: a recording kept and remembered, two runs at
// once, and a run ended by force. On Windows they run under Wine with the test
// build's ffmpeg.exe and ffprobe.exe against the Linux build's catalogue service.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "platform/code_page.h"
#include "platform/files.h"
#include "support/poll_until.h"
#include "support/recorder_fixture.h"
#include "support/silent_listener.h"

namespace {

namespace fs = std::filesystem;

// Output with each line ending in \n, as it reads on Linux; Windows' text mode
// ends the recorder's lines with \r\n.
std::string Lines(std::string text) {
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) {
    text.erase(at, 1);
  }
  return text;
}

class RecordRunTest : public RecorderFixture {};

TEST_F(RecordRunTest, SingleMatchRecordsItsLastEpisodeOnceWithTags) {
  const RunResult first = Record({"record", kShortSeries});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  const std::string name = "Short Test Clips 第3回.m4a";
  const fs::path file = work_.Path() / platform::PathFromUtf8(name);
  // Not a terminal: plain lines, no live bar.
  EXPECT_EQ(Lines(first.out), "recording Short Test Clips 第3回 (0:40) to ." +
                                  std::string(1, platform::PathSeparator()) + name +
                                  "\n"
                                  "recorded " +
                                  platform::PathToUtf8(file) +
                                  " (0:40)\n"
                                  "recorded 1, there already 0, failed 0\n");
  EXPECT_EQ(WorkFiles(), std::set<std::string>{name});
  const auto tags = Tags(file);
  EXPECT_EQ(tags.at("title"), "Short Test Clips 第3回");
  EXPECT_EQ(tags.at("album"), "Short Test Clips");
  EXPECT_EQ(tags.at("date"), "2025-05-15");
  EXPECT_EQ(tags.at("comment"), "2025年5月15日(木)午前9:00放送");
  EXPECT_NE(tags.at("episode_id").find("2025-05-15T09:00:00+09:00_2025-05-15T09:00:40+09:00"),
            std::string::npos);

  const auto history = History();
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].file, platform::PathToUtf8(file));
  EXPECT_NEAR(history[0].seconds, 40, 1);
  const auto written = fs::last_write_time(file);

  const RunResult second = Record({"record", kShortSeries});
  EXPECT_EQ(second.exitCode, 0) << second.err;
  EXPECT_EQ(Lines(second.out), "nothing new to record\nrecorded 0, there already 1, failed 0\n");
  EXPECT_EQ(fs::last_write_time(file), written);
  EXPECT_EQ(History().size(), 1u);

  const RunResult listed = Record({"history"});
  EXPECT_EQ(listed.exitCode, 0);
  EXPECT_NE(listed.out.find(platform::PathToUtf8(file)), std::string::npos) << listed.out;
}

// Whether process has said text on its error output by now, left there to be read.
bool HasSaid(QProcess& process, const std::string& text) {
  process.setReadChannel(QProcess::StandardError);
  process.waitForReadyRead(100);
  const bool said = process.peek(1 << 16).toStdString().find(text) != std::string::npos;
  process.setReadChannel(QProcess::StandardOutput);
  return said;
}

// Both runs start while the history's lock is held (by the test), so that both
// wait for it however the machine schedules them; once it is free, one records
// every episode and the other finds them recorded.
TEST_F(RecordRunTest, TwoRunsAtOnceRecordEachEpisodeOnce) {
  constexpr const char* kWaiting = "another ondolin-record run is recording; waiting for it to end";
  fs::create_directories(HistoryFile().parent_path());
  std::optional<platform::FileLock> held =
      platform::FileLock::Take(HistoryFile().parent_path() / "history.lock", false);
  ASSERT_TRUE(held);
  QProcess* first = Start({"record", "--all", kShortSeries});
  QProcess* second = Start({"record", "--all", kShortSeries});
  const bool bothWait =
      PollUntil([&] { return HasSaid(*first, kWaiting) && HasSaid(*second, kWaiting); },
                std::chrono::seconds(60));
  held.reset();
  const RunResult runs[] = {Finish(first), Finish(second)};
  EXPECT_TRUE(bothWait) << runs[0].err << runs[1].err;
  for (const RunResult& run : runs) EXPECT_EQ(run.exitCode, 0) << run.err;
  const auto history = History();
  std::set<std::string> broadcasts;
  for (const auto& entry : history) broadcasts.insert(entry.key.broadcastId);
  EXPECT_EQ(history.size(), 3u);
  EXPECT_EQ(broadcasts.size(), 3u);
  const bool firstFoundNothing = runs[0].out.find("nothing new to record") != std::string::npos;
  const bool secondFoundNothing = runs[1].out.find("nothing new to record") != std::string::npos;
  EXPECT_NE(firstFoundNothing, secondFoundNothing) << runs[0].out << "---\n" << runs[1].out;
}

// Ended by force in the middle of a recording (its stream stalls after two
// segments), a run leaves the history as it was and nothing under the recording's
// final name; the next run records it and removes the temporary file the ended run
// left, whose name holds the Japanese title.
TEST_F(RecordRunTest, AKilledRunLeavesNoHalfWrittenFileOrHistory) {
  ASSERT_EQ(Record({"record", kShortSeries}).exitCode, 0);
  const std::string before = ReadFileBytes(HistoryFile());
  const SilentListener silent;
  AddSeries("途中で切れた番組",
            SetPlaylist({kWholeStream[0], kWholeStream[1],
                         "http://" + silent.HostAndPort() + "/seg.ts", kWholeStream[3]}));

  QProcess* running = Start({"record", "途中で切れた番組"});
  ASSERT_TRUE(AwaitTemporaryFile()) << "the recording did not start";
  KillWithItsGroup(*running);
  Finish(running);

  EXPECT_EQ(ReadFileBytes(HistoryFile()), before);
  EXPECT_FALSE(fs::exists(work_.Path() / platform::PathFromUtf8("途中で切れた番組 第1回.m4a")));

  SetPlaylist(kWholeStream);
  const RunResult again = Record({"record", "途中で切れた番組"});
  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(WorkFiles(),
            (std::set<std::string>{"Short Test Clips 第3回.m4a", "途中で切れた番組 第1回.m4a"}));
  EXPECT_EQ(History().size(), 2u);
}

}  // namespace
