// The Record and ffplay modes through the window, with fake ffmpeg and ffplay
// programs that write down how they were started.
#include <QAccessible>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <thread>

#include "support/case_name.h"
#include "support/fake_programs.h"
#include "support/window_fixture.h"

namespace {

// A blank and a quote in the first address; a colon and a question mark in the title.
constexpr const char* kEpisodes = R"({"episodes":[
  {"program_title":"Night: Jazz?","onair_date":"D0","stream_url":"http://h/a b\"c.m3u8",
   "aa_contents_id":"v;2025-07-20T10:00:00+09:00_2025-07-20T10:50:00+09:00"},
  {"program_title":"-y","onair_date":"D1","stream_url":"http://h/second.m3u8"}]})";
const std::string kFirstAddress = R"(http://h/a b"c.m3u8)";

class RecordingWindowTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    work_.Write("ffmpegdir.txt", fakes_.Folder());
    OpenTheOneSeries(kEpisodes);
  }

  void Record(int row) {
    form_->RadioButton3->setChecked(true);
    DoubleClick(form_->ListBox1, row);
  }
  void Play(int row) {
    form_->RadioButton2->setChecked(true);
    DoubleClick(form_->ListBox1, row);
  }
  // Waits until count runs of program have started, and gives them.
  std::vector<FakePrograms::Run> StartedRuns(const std::string& program, size_t count) const {
    EXPECT_TRUE(PollUntil([&] { return fakes_.Runs(program).size() == count; })) << program;
    auto runs = fakes_.Runs(program);
    runs.resize(count);
    return runs;
  }
  // Runs the event loop for a while, so that whatever was handed to it arrives.
  static void ProcessEventsFor(int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (!clock.hasExpired(milliseconds))
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  bool ShowsARecording() const {
    return form_->Label9->text() == QStringLiteral("Start") &&
           form_->ActivityIndicator1->Animate() && form_->ActivityIndicator1->isVisible();
  }
  bool ShowsNoRecording() const {
    return form_->Label9->text().isEmpty() && !form_->ActivityIndicator1->Animate() &&
           !form_->ActivityIndicator1->isVisible();
  }

  FakePrograms fakes_;
};

TEST_F(RecordingWindowTest, RecordHandsFfmpegTheExactArgumentsAndShowsTheRecordingUntilItEnds) {
  fakes_.Hold(true);
  form_->ProgressBar1->setMaximum(7);  // the start sets both from the broadcast length
  form_->Label2->setText(QStringLiteral("7"));
  Record(0);
  const auto run = StartedRuns("ffmpeg", 1).front();
  // clang-format off
  const std::vector<std::string> expected = {
      "-y",
      "-http_seekable", "0",
      "-i", kFirstAddress,
      "-loglevel", "quiet",
      "-vn",
      "-bsf", "aac_adtstoasc",
      "-acodec", "copy",
      "./Night Jazz.m4a"};
  // clang-format on
  EXPECT_EQ(run.arguments, expected);
  EXPECT_EQ(state_.RecordParams,
            R"(-y -http_seekable 0 -i "http://h/a b\"c.m3u8" -loglevel quiet -vn -bsf )"
            R"(aac_adtstoasc -acodec copy "./Night Jazz.m4a")");
  EXPECT_EQ(state_.SelectedStreamAddress, kFirstAddress);
  EXPECT_EQ(state_.SelectedTitle, "Night: Jazz?");
  EXPECT_EQ(form_->Label2->text(), QStringLiteral("3000"));
  EXPECT_EQ(form_->ProgressBar1->maximum(), 3000);
  EXPECT_TRUE(ShowsARecording());
  EXPECT_FALSE(form_->Timer1->isActive());
  // A screen reader reads the status the label shows.
  EXPECT_EQ(QAccessible::queryAccessibleInterface(form_->Label9)->text(QAccessible::Name),
            QStringLiteral("Start"));

  fakes_.Release(run);
  EXPECT_TRUE(ProcessEventsUntil([&] { return ShowsNoRecording(); }));
  EXPECT_TRUE(messages_.messages.empty());
}

TEST_F(RecordingWindowTest, ATitleWithALeadingHyphenStaysTheOutputFile) {
  Record(1);
  const auto run = StartedRuns("ffmpeg", 1).front();
  ASSERT_FALSE(run.arguments.empty());
  EXPECT_EQ(run.arguments.back(), "./-y.m4a");
  EXPECT_EQ(run.arguments[4], "http://h/second.m3u8");
}

TEST_F(RecordingWindowTest, TheRecordingsEndReachesTheIndicatorsOnlyThroughTheWindowsThread) {
  fakes_.Hold(true);
  Record(0);
  const auto run = StartedRuns("ffmpeg", 1).front();
  fakes_.Release(run);
  ASSERT_TRUE(PollUntil([&] { return fakes_.Ended(run); }));
  // The recording thread has seen ffmpeg end by now, but the window's thread has
  // handled no event since.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(ShowsARecording());
  EXPECT_TRUE(ProcessEventsUntil([&] { return ShowsNoRecording(); }));
}

TEST_F(RecordingWindowTest, TwoFfplayStartsEachPassThePrefixAndOneAddress) {
  Play(0);
  Play(1);  // each start returns only when its ffplay has ended
  const auto runs = fakes_.Runs("ffplay");
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_TRUE(fakes_.Ended(runs[0]) && fakes_.Ended(runs[1]));
  EXPECT_EQ(runs[0].arguments, (std::vector<std::string>{"-loglevel", "quiet", kFirstAddress}));
  EXPECT_EQ(runs[1].arguments,
            (std::vector<std::string>{"-loglevel", "quiet", "http://h/second.m3u8"}));
  EXPECT_TRUE(fakes_.Runs("ffmpeg").empty());
  EXPECT_TRUE(messages_.messages.empty());
  EXPECT_FALSE(form_->Timer1->isActive());
  EXPECT_EQ(form_->Label2->text(), QStringLiteral("3000"));
}

struct UnstartableCase {
  const char* name;
  const char* program;
  bool removed;  // removed, or left there but not executable
};

class UnstartableProgramTest : public RecordingWindowTest,
                               public testing::WithParamInterface<UnstartableCase> {};

TEST_P(UnstartableProgramTest, GivesExecErrorAndLeavesNoRecordingShown) {
  const std::string path = fakes_.Path(GetParam().program);
  if (GetParam().removed) {
    std::filesystem::remove(path);
  } else {
    std::filesystem::permissions(path, std::filesystem::perms::owner_read);
  }
  if (std::string(GetParam().program) == "ffplay") {
    Play(0);  // the indicators stay as they were
    EXPECT_TRUE(form_->Label9->text().isEmpty() && !form_->ActivityIndicator1->Animate());
  } else {
    Record(0);
    EXPECT_TRUE(ProcessEventsUntil([&] { return !messages_.messages.empty(); }));
    EXPECT_TRUE(ShowsNoRecording());
  }
  EXPECT_EQ(messages_.messages, std::vector<std::string>{"exec error"});
  EXPECT_TRUE(fakes_.Runs(GetParam().program).empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, UnstartableProgramTest,
                         testing::Values(UnstartableCase{"ffmpeg_missing", "ffmpeg", true},
                                         UnstartableCase{"ffmpeg_not_executable", "ffmpeg", false},
                                         UnstartableCase{"ffplay_missing", "ffplay", true}),
                         CaseName());

TEST_F(RecordingWindowTest, TheIndicatorsShowARecordingUntilTheLastOneEnds) {
  fakes_.Hold(true);
  Record(0);
  Record(1);
  const auto runs = StartedRuns("ffmpeg", 2);
  const FakePrograms::Run& first = runs[0];
  const FakePrograms::Run& second = runs[1];
  fakes_.Release(first);
  ASSERT_TRUE(PollUntil([&] { return fakes_.Ended(first); }));
  ProcessEventsFor(300);
  EXPECT_TRUE(ShowsARecording());

  // A start that fails meanwhile counts as no recording.
  state_.Tools.FfmpegPath = fakes_.Folder() + "/missing";
  Record(0);
  EXPECT_TRUE(ProcessEventsUntil([&] { return !messages_.messages.empty(); }));
  EXPECT_EQ(messages_.messages, std::vector<std::string>{"exec error"});
  EXPECT_TRUE(ShowsARecording());

  fakes_.Release(second);
  EXPECT_TRUE(ProcessEventsUntil([&] { return ShowsNoRecording(); }));
}

TEST_F(RecordingWindowTest, ARecordingOutlivesTheWindow) {
  fakes_.Hold(true);
  Record(0);
  const auto run = StartedRuns("ffmpeg", 1).front();
  form_.reset();
  fakes_.Release(run);
  EXPECT_TRUE(PollUntil([&] { return fakes_.Ended(run); }));
  ProcessEventsFor(300);  // the end handed over after the window is gone goes nowhere
}

}  // namespace
