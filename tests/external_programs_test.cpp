#include "playback/external_programs.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <sstream>

#include "platform/program_places.h"
#include "playback/program_arguments.h"
#include "support/catalogue_service_process.h"
#include "support/fake_programs.h"

namespace {

using playback::RecordingEnd;

// Writes the indicator changes and the messages into one log, in order.
class IndicatorLog : public messages::MessageBoxes {
 public:
  void ShowMessage(const std::string& text) override { log.push_back(text); }
  void ShowError(const std::string& text) override { log.push_back("error " + text); }
  void ShowRecording(bool underWay) { log.push_back(underWay ? "on" : "off"); }

  std::vector<std::string> log;
};

TEST(RecordingCountTest, ShowsARecordingFromTheFirstStartUntilTheLastEnd) {
  struct Case {
    const char* name;
    std::string events;  // s: a start, f: a recording finished, x: a start that failed
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {"one_recording", "sf", {"on", "off"}},
      // The message comes while the indicators still show the failed start.
      {"failed_start_alone", "sx", {"on", "exec error", "off"}},
      {"two_overlapping", "ssff", {"on", "on", "off"}},
      {"one_after_the_other", "sfsf", {"on", "off", "on", "off"}},
      {"failed_start_while_another_runs", "ssxf", {"on", "on", "exec error", "off"}},
      {"failure_after_the_others_ended", "ssffsx", {"on", "on", "off", "on", "exec error", "off"}},
  };
  for (const Case& c : cases) {
    IndicatorLog log;
    playback::RecordingCount count([&](bool underWay) { log.ShowRecording(underWay); }, log);
    for (const char event : c.events) {
      if (event == 's') {
        count.Started();
      } else {
        count.Ended(event == 'x' ? RecordingEnd::kStartFailed : RecordingEnd::kFinished);
      }
    }
    EXPECT_EQ(log.log, c.log) << c.name;
  }
}

// A program run from a terminal, ended by the terminal's interrupt while it records:
// ffmpeg is not ended with it and finishes on its own.
TEST(RecordingThreadTest, TheProgramsEndLeavesFfmpegToFinish) {
  FakePrograms fakes;
  fakes.Hold(true);
  const pid_t program = fork();
  if (program == 0) {
    setpgid(0, 0);  // the terminal's foreground group, as when started from a shell
    playback::StartRecordingThread(
        playback::RecordingStart(fakes.Path("ffmpeg"), "http://h/a", "T"),
        [](RecordingEnd) { _exit(3); });
    pause();
    _exit(0);
  }
  ASSERT_TRUE(PollUntil([&] { return fakes.Runs("ffmpeg").size() == 1; }));
  kill(-program, SIGINT);
  int status = 0;
  waitpid(program, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT);
  const auto run = fakes.Runs("ffmpeg").front();
  EXPECT_FALSE(fakes.Ended(run));
  fakes.Release(run);
  EXPECT_TRUE(PollUntil([&] { return fakes.Ended(run); }));
}

TEST(RecordingThreadTest, HandsOverTheEndOfEachRecording) {
  FakePrograms fakes;
  struct Case {
    std::string program;
    RecordingEnd end;
  };
  for (const Case& c : {Case{fakes.Path("ffmpeg"), RecordingEnd::kFinished},
                        Case{fakes.Path("missing"), RecordingEnd::kStartFailed}}) {
    std::optional<RecordingEnd> end;
    playback::RunRecording(playback::RecordingStart(c.program, "http://h/a", "T"),
                           [&](RecordingEnd value) { end = value; });
    EXPECT_EQ(end, c.end) << c.program;
  }
}

// The output of a command run through the shell.
std::string Output(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  std::array<char, 4096> buffer{};
  for (size_t read; (read = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
    output.append(buffer.data(), read);
  pclose(pipe);
  return output;
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// The first audio stream's codec, type, sample rate and channels, as ffprobe reports
// them (for HLS it lists the stream a second time, under its program).
std::string AudioStream(const std::string& input) {
  const std::string streams = Output(
      "ffprobe -v error -select_streams a:0 -show_entries "
      "stream=codec_name,codec_type,sample_rate,channels -of csv=p=0 " +
      Quoted(input));
  return streams.substr(0, streams.find('\n'));
}

double Duration(const std::string& input) {
  return std::stod(
      Output("ffprobe -v error -show_entries format=duration -of csv=p=0 " + Quoted(input)));
}

// The MD5 of every audio packet's payload, in order. filter re-frames the source's
// packets the way the recording does.
std::vector<std::string> PacketHashes(const std::string& input, const std::string& filter) {
  std::vector<std::string> hashes;
  std::istringstream lines(Output("ffmpeg -nostdin -v error -i " + Quoted(input) +
                                  " -map 0:a -c copy " + filter + " -f framemd5 -"));
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string field;
    for (int i = 0; i < 6; ++i) std::getline(fields, field, ',');
    hashes.push_back(field);
  }
  return hashes;
}

class WorkingFolder {
 public:
  explicit WorkingFolder(const std::filesystem::path& folder)
      : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~WorkingFolder() { std::filesystem::current_path(previous_); }

 private:
  std::filesystem::path previous_;
};

TEST(RealRecordingTest, FfmpegCopiesADemoEpisodesAudioIntoAnM4a) {
  const CatalogueServiceProcess service(std::filesystem::path(ONDOLIN_DEMO_DIR) / "streams");
  const std::string address = service.StreamBase() + "/s0/900s.m3u8";  // a 15-minute episode
  TempFolder work;
  // An earlier recording of the same episode is replaced without a question.
  const std::string file = work.Write("星空カフェ 第1回 夜.m4a", "an earlier recording").string();
  std::optional<RecordingEnd> end;
  {
    const WorkingFolder here(work.Path());
    playback::RunRecording(playback::RecordingStart(platform::FixedFfmpegFolder() + "/ffmpeg",
                                                    address, "星空カフェ 第1回: 夜?"),
                           [&](RecordingEnd value) { end = value; });
  }
  EXPECT_EQ(end, RecordingEnd::kFinished);

  EXPECT_EQ(AudioStream(file), "aac,audio,8000,1");
  EXPECT_EQ(AudioStream(file), AudioStream(address));
  EXPECT_NEAR(Duration(file), Duration(address), 1.0);
  const auto recorded = PacketHashes(file, "");
  EXPECT_GT(recorded.size(), 1000u);
  EXPECT_EQ(recorded, PacketHashes(address, "-bsf:a aac_adtstoasc"));
}

}  // namespace
