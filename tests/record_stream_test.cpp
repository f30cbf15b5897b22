// The streams the recorder fetches itself, segment by segment, and those it leaves
// to ffmpeg: each kind recorded whole from the catalogue service, on both systems.
// The streams are tests/support/make-test-streams.sh's, 40 seconds each.
#include <gtest/gtest.h>

#include <QProcess>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/code_page.h"
#include "support/case_name.h"
#include "support/helper_program.h"
#include "support/recorder_fixture.h"

namespace {

namespace fs = std::filesystem;

struct StreamCase {
  std::string name;
  std::string playlist;  // below the test streams' folder
  bool fetched;          // by the recorder, not by ffmpeg
  std::string said;      // in what the run says of the stream; empty for nothing
  // A playlist whose recording holds the same packets, when it must.
  std::string samePacketsAs = {};
};

class StreamKindTest : public RecorderFixture, public testing::WithParamInterface<StreamCase> {
 protected:
  StreamKindTest() {
    fs::copy(LocalPath(ONDOLIN_TEST_STREAMS_DIR), demo_.Streams().Path() / "t",
             fs::copy_options::recursive);
  }

  // Records playlist as the one episode of a series of that title, broadcast on the
  // day given; gives the file.
  fs::path RecordAsSeries(const std::string& title, const std::string& playlist, RunResult& run,
                          const std::string& day = "2025-05-01") {
    AddSeries(title, demo_.Service().StreamBase() + "/t/" + playlist,
              "x;T999-01;" + day + "T09:00:00+09:00_" + day + "T09:00:40+09:00");
    run = Record({"record", "--retry-pause", "0.1", "^" + title + "$"});
    return work_.Path() / platform::PathFromUtf8(title + " 第1回.m4a");
  }
};

// The MD5 of each audio packet's data, a line each, as ffprobe reads them.
std::string PacketSums(const fs::path& file) {
  QProcess ffprobe;
  ffprobe.start(
      QString::fromStdString(FfprobeProgram()),
      {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
       QStringLiteral("a"), QStringLiteral("-show_entries"), QStringLiteral("packet=data_hash"),
       QStringLiteral("-show_data_hash"), QStringLiteral("MD5"), QStringLiteral("-of"),
       QStringLiteral("csv=p=0"), QString::fromStdString(platform::PathToUtf8(file))});
  ffprobe.waitForFinished(kRecorderDeadlineMs);
  return ffprobe.readAllStandardOutput().toStdString();
}

TEST_P(StreamKindTest, IsRecordedWhole) {
  const StreamCase& c = GetParam();
  RunResult run;
  const fs::path file = RecordAsSeries("Kind Clips", c.playlist, run);
  ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
  ASSERT_EQ(History().size(), 1u);
  EXPECT_NEAR(History()[0].seconds, 40, 1);
  EXPECT_EQ(Tags(file).at("title"), "Kind Clips 第1回");
  const bool byFfmpeg = run.out.find("ffmpeg reads the stream itself") != std::string::npos;
  EXPECT_EQ(byFfmpeg, !c.fetched) << run.out;
  if (!c.said.empty()) {
    EXPECT_NE(run.out.find(c.said), std::string::npos) << run.out;
  }
  // The parts went with the kept recording.
  EXPECT_EQ(WorkFiles(), std::set<std::string>{"Kind Clips 第1回.m4a"});
  EXPECT_TRUE(PartsFolders().empty());
  if (!c.samePacketsAs.empty()) {
    RunResult other;
    const fs::path same = RecordAsSeries("Same Clips", c.samePacketsAs, other, "2025-05-02");
    ASSERT_EQ(other.exitCode, 0) << other.err;
    const std::string sums = PacketSums(file);
    EXPECT_EQ(sums, PacketSums(same));
    EXPECT_NE(sums.find("MD5:"), std::string::npos) << sums;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Streams, StreamKindTest,
    testing::Values(
        // Segments named relative to the playlist.
        StreamCase{"Media", "clear/index.m3u8", true, ""},
        // The variant with the highest bandwidth that carries audio, not the video.
        StreamCase{"Master", "master.m3u8", true, "the stream's variant http"},
        // One file in ranges, each fetched alone.
        StreamCase{"ByteRanges", "single/index.m3u8", true, "", "clear/index.m3u8"},
        // Decrypted by ffmpeg from the parts with the key fetched beside them.
        StreamCase{"Aes128", "aes/index.m3u8", true, "", "clear/index.m3u8"},
        // Packed audio: ADTS frames in .aac files, no container.
        StreamCase{"PackedAudio", "packed/index.m3u8", true, "", "clear/index.m3u8"},
        // Two tones whose timestamps start again.
        StreamCase{"Discontinuity", "disc/index.m3u8", true, ""},
        // What ffmpeg reads from the address itself.
        StreamCase{"Fmp4", "fmp4/index.m3u8", false, "#EXT-X-MAP"}),
    CaseName());

struct BrokenCase {
  std::string name;
  std::string playlist;
  std::string reason;
};

class BrokenPlaylistTest : public StreamKindTest {};

TEST_F(BrokenPlaylistTest, IsNotKept) {
  const BrokenCase cases[] = {
      // The last segments missing: short of the broadcast by a segment and more.
      {"short", "clear/short.m3u8", "the playlist lasts 0:36 where the broadcast lasts 0:40"},
      // One segment twice: as long as the broadcast with another gone.
      {"twice", "clear/twice.m3u8", "the playlist lists segment 5 (seg04.ts) twice"},
  };
  for (const BrokenCase& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult run;
    const fs::path file = RecordAsSeries("Broken " + c.name, c.playlist, run);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("not kept: Broken " + c.name + " 第1回: " + c.reason), std::string::npos)
        << run.err;
    EXPECT_FALSE(fs::exists(file));
  }
  EXPECT_TRUE(History().empty());
}

}  // namespace
