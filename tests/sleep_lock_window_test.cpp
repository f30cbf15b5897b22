// The sleep lock of the window's place without D-Bus (the Windows build's): what it
// tells the system's lock at each moment of playing and recording, with the fake
// libvlc and fake ffmpeg. desktop_window_test sees logind's lock follow the same rule.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/sleep_lock_place.h"
#include "support/fake_programs.h"
#include "support/fake_vlc.h"
#include "support/window_fixture.h"

namespace {

// T0 carries no broadcast length: its countdown starts from the window's last one.
constexpr const char* kEpisodes = R"({"episodes":[
  {"program_title":"T0","onair_date":"D0","stream_url":"http://x/T0.m3u8"},
  {"program_title":"T1","onair_date":"D1","stream_url":"http://x/T1.m3u8",
   "aa_contents_id":"v;2025-07-20T10:00:00+09:00_2025-07-20T10:50:00+09:00"}]})";

class SleepLockWindowTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    RegisterVlcFolder(*xdg_, FakeVlcFolder("full"));
    work_.Write("ffmpegdir.txt", fakes_.Folder());
    OpenTheOneSeries(kEpisodes);
    place_ = std::make_unique<app::SleepLockPlace>(
        *form_, [this](const std::string& reason) { told_.push_back(reason); });
  }
  void TearDown() override {
    place_.reset();
    RegisterVlcFolder(*xdg_, "/opt/vlc");
  }

  void Start(QRadioButton* mode, int row) {
    mode->setChecked(true);
    DoubleClick(form_->ListBox1, row);
  }
  // The reason the lock carries now: the last one told, none before the first.
  std::string Held() const { return told_.empty() ? std::string() : told_.back(); }

  FakePrograms fakes_;
  std::vector<std::string> told_;
  std::unique_ptr<app::SleepLockPlace> place_;  // before the window goes
};

TEST_F(SleepLockWindowTest, HoldsTheLockWhilePlayingOrRecordingAndLetsGoAtEachEnd) {
  struct Step {
    const char* name;
    std::function<void()> act;
    std::string held;
  };
  const std::string playing = "Playing an episode";
  const std::vector<Step> steps = {
      {"started", [&] { Start(form_->RadioButton1, 1); }, playing},
      {"paused", [&] { form_->Pause->click(); }, ""},
      {"resumed", [&] { form_->Pause->click(); }, playing},
      {"recording beside it",
       [&] {
         fakes_.Hold(true);
         Start(form_->RadioButton3, 0);
       },
       "Playing and recording episodes"},
      {"stopped", [&] { form_->Button2->click(); }, "Recording an episode"},
      {"the recording ended",
       [&] {
         ASSERT_TRUE(PollUntil([&] { return fakes_.Runs("ffmpeg").size() == 1; }));
         fakes_.Release(fakes_.Runs("ffmpeg").front());
         EXPECT_TRUE(ProcessEventsUntil([&] { return Held().empty(); }));
       },
       ""},
      {"a two-second episode started",
       [&] {
         state_.BroadcastSeconds = 2;
         Start(form_->RadioButton1, 0);
       },
       playing},
      {"its countdown ran out",
       [&] {
         for (int tick = 0; tick < 3; ++tick) form_->Timer1Timer();
       },
       ""},
  };
  EXPECT_EQ(Held(), "");
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.act();
    EXPECT_EQ(Held(), step.held);
  }
}

}  // namespace
