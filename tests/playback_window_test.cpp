/*
 * Plays, pauses, stops and counts down in the window through its own controls, then compares the
 * log of a fake libvlc and the values shown with what is expected. SetUp registers the fake
 * library's folder, loads a small series and clears the log, so a test begins with two list lines
 * and no calls. Start double-clicks a line, and Tick runs the timer's handler directly in place of
 * waiting for seconds. Player and countdown are checked side by side because they are separate:
 * the countdown also runs when there is no player.
 */
#include <QAccessible>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "app/window_look.h"
#include "support/case_name.h"
#include "support/fake_vlc.h"
#include "support/window_fixture.h"

namespace {

// Episode 0 has no air date, so the list's line 0 carries episode 1. The last
// broadcast identifier makes the length 3000 seconds.
constexpr const char* kEpisodes = R"({"episodes":[
  {"program_title":"T0","stream_url":"http://x/T0.m3u8"},
  {"program_title":"T1","onair_date":"D1","stream_url":"http://x/T1.m3u8"},
  {"program_title":"T2","onair_date":"D2","stream_url":"http://x/T2.m3u8",
   "aa_contents_id":"v;2025-07-20T10:00:00+09:00_2025-07-20T10:50:00+09:00"}]})";

// The calls of one start, in order. The media is released as soon as the player is made, because
// the player keeps its own reference. The number counts the starts since the log was cleared: the
// second start in a test makes instance2, media2 and player2.
std::vector<std::string> StartCalls(const std::string& title, int number) {
  const std::string instance = "instance" + std::to_string(number);
  const std::string media = "media" + std::to_string(number);
  const std::string player = "player" + std::to_string(number);
  return {"libvlc_new 0 null -> " + instance,
          "libvlc_media_new_location " + instance + " http://x/" + title + ".m3u8 -> " + media,
          "libvlc_media_player_new_from_media " + media + " -> " + player,
          "libvlc_media_release " + media,
          "libvlc_audio_set_volume " + player + " 100",
          "libvlc_media_player_play " + player};
}

// The order is part of the check: the player is stopped, then released, and the instance it was
// made from goes last.
std::vector<std::string> StopCalls(int number) {
  const std::string player = "player" + std::to_string(number);
  return {"libvlc_media_player_stop " + player, "libvlc_media_player_release " + player,
          "libvlc_release instance" + std::to_string(number)};
}

// Takes the first list by value and appends to that copy, so calls can be nested to build a longer
// log.
std::vector<std::string> Joined(std::vector<std::string> first,
                                const std::vector<std::string>& then) {
  first.insert(first.end(), then.begin(), then.end());
  return first;
}

QString AccessibleText(QObject* control, QAccessible::Text part) {
  return QAccessible::queryAccessibleInterface(control)->text(part);
}

// The window over the fake libvlc, with the test series loaded.
class PlaybackWindowTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    RegisterVlcFolder(*xdg_, FakeVlcFolder("full"));
    OpenTheOneSeries(kEpisodes);
    // Being an ASSERT in SetUp, a mismatch here keeps the test's body from running on the wrong
    // rows.
    ASSERT_EQ(Lines(form_->ListBox1),
              (std::vector<QString>{QStringLiteral("T1 D1"), QStringLiteral("T2 D2")}));
    // Whatever was logged while the window opened is dropped, so tests compare only their own
    // calls.
    log_.Clear();
  }
  void TearDown() override { RegisterVlcFolder(*xdg_, "/opt/vlc"); }

  void Start(int row) { DoubleClick(form_->ListBox1, row); }
  // Calls the handler itself, so it runs whether or not Timer1 is active; tests check isActive
  // separately.
  void Tick(int times = 1) {
    for (int i = 0; i < times; ++i) form_->Timer1Timer();
  }

  FakeVlcLog log_;
};

TEST_F(PlaybackWindowTest, StartPlaysTheEpisodeItsLineCarries) {
  // Disabled first, so that the check below proves that starting enables the Stop button.
  form_->Button2->setEnabled(false);
  Start(0);
  EXPECT_EQ(log_.Calls(), StartCalls("T1", 1));
  EXPECT_EQ(state_.SelectedTitle, "T1");
  EXPECT_EQ(state_.SelectedStreamAddress, "http://x/T1.m3u8");
  // The length belongs to the series and not to the line played: T1 has no identifier of its own,
  // and the 3000 comes from T2's, 10:00 to 10:50 being 50 times 60 seconds.
  EXPECT_EQ(form_->Label2->text(), QStringLiteral("3000"));
  EXPECT_EQ(form_->ProgressBar1->Max(), 3000);
  EXPECT_TRUE(form_->Timer1->isActive());
  EXPECT_TRUE(form_->Button2->isEnabled());
  EXPECT_TRUE(messages_.messages.empty());
}

// A slider moved before the start is not carried over: StartCalls expects volume 100 although the
// slider stands at 40. Only moves made while a player exists reach it.
TEST_F(PlaybackWindowTest, StartsAtFullVolumeThenFollowsTheSlider) {
  form_->TrackBar1->setValue(40);
  EXPECT_EQ(log_.Calls(), std::vector<std::string>{});  // no player yet
  Start(0);
  form_->TrackBar1->setValue(55);
  EXPECT_EQ(log_.Calls(), Joined(StartCalls("T1", 1), {"libvlc_audio_set_volume player1 55"}));
}

TEST_F(PlaybackWindowTest, PauseAndResumeToggleThePlayerAndTheCountdown) {
  Start(0);
  log_.Clear();
  form_->Pause->click();
  EXPECT_EQ(form_->Pause->text(), QStringLiteral("Resume"));
  EXPECT_FALSE(form_->Timer1->isActive());
  form_->Pause->click();
  EXPECT_EQ(form_->Pause->text(), QStringLiteral("Pause"));
  EXPECT_TRUE(form_->Timer1->isActive());
  // libvlc's pause call is a toggle, so pausing and resuming log the same line.
  EXPECT_EQ(log_.Calls(), (std::vector<std::string>{"libvlc_media_player_pause player1",
                                                    "libvlc_media_player_pause player1"}));
}

TEST_F(PlaybackWindowTest, StopGivesThePlayerBackOnce) {
  Start(0);
  Tick();
  log_.Clear();
  form_->Button2->click();
  EXPECT_EQ(log_.Calls(), StopCalls(1));
  EXPECT_FALSE(form_->Timer1->isActive());
  // The countdown stays where it stood.
  EXPECT_EQ(form_->Label2->text(), QStringLiteral("2999"));
  // One tick from 3000 leaves 2999 seconds, which is 49 times 60 plus 59.
  EXPECT_EQ(form_->Label4->text(), QStringLiteral("49:59"));
  EXPECT_EQ(form_->ProgressBar1->value(), 1);
  EXPECT_EQ(form_->Pause->text(), QStringLiteral("Pause"));

  log_.Clear();
  // The player is already gone, so none of these four actions may reach libvlc. The Pause button
  // still works the countdown: its first click leaves the timer stopped, its second starts it.
  form_->Button2->click();
  form_->Pause->click();
  form_->Pause->click();
  form_->TrackBar1->setValue(10);
  EXPECT_EQ(log_.Calls(), std::vector<std::string>{});
  EXPECT_TRUE(form_->Timer1->isActive());  // the countdown runs on from where Stop froze it
  Tick();
  EXPECT_EQ(form_->Label2->text(), QStringLiteral("2998"));
}

TEST_F(PlaybackWindowTest, NewStartGivesThePreviousPlayerBack) {
  Start(0);
  Start(1);
  form_->Pause->click();
  form_->Button2->click();
  // The first player is given back completely before anything of the second is made, so two
  // players never exist together.
  EXPECT_EQ(log_.Calls(),
            Joined(Joined(Joined(StartCalls("T1", 1), StopCalls(1)), StartCalls("T2", 2)),
                   Joined({"libvlc_media_player_pause player2"}, StopCalls(2))));
}

TEST_F(PlaybackWindowTest, ClosingTheWindowGivesThePlayerBack) {
  Start(0);
  log_.Clear();
  // Destroys the window without a click on Stop; the player must be given back all the same.
  form_.reset();
  EXPECT_EQ(log_.Calls(), StopCalls(1));
}

TEST_F(PlaybackWindowTest, LineBeyondTheEpisodeTableStartsNothing) {
  // A third line, at row 2, that carries an episode number far past the three loaded. The number
  // has to be checked before it is used to look up a title or address.
  form_->ListBox1->AddItem(QStringLiteral("T9 D9"), QVariant::fromValue(size_t{200}));
  Start(2);
  EXPECT_EQ(log_.Calls(), std::vector<std::string>{});
  EXPECT_FALSE(form_->Timer1->isActive());
  EXPECT_TRUE(state_.SelectedTitle.empty());
}

TEST_F(PlaybackWindowTest, FolderWithoutTheLibrariesStillRunsTheCountdown) {
  TempFolder empty;
  // Registered after the window was opened, yet Start already meets the empty folder: the folder
  // is looked up when playback starts.
  RegisterVlcFolder(*xdg_, empty.Path().string());
  Start(0);
  EXPECT_EQ(messages_.messages.size(), 16u);
  EXPECT_TRUE(form_->Timer1->isActive());
  form_->Pause->click();
  form_->TrackBar1->setValue(30);
  form_->Button2->click();
  EXPECT_EQ(log_.Calls(), std::vector<std::string>{});
}

struct TickState {
  // Counted from the start and not from the state before, so the states of a case must stand in
  // rising order.
  int tick;               // after this many ticks
  const char* clock;      // Label4
  const char* remaining;  // Label2
  bool barFull;           // else the bar is at the number of ticks
  bool running;
};

struct CountdownCase {
  const char* name;
  int32_t broadcastSeconds;
  std::vector<TickState> states;
};

class CountdownWindowTest : public PlaybackWindowTest,
                            public testing::WithParamInterface<CountdownCase> {};

TEST_P(CountdownWindowTest, CountsDownOneSecondPerTick) {
  // Replaces the 3000 that SetUp loaded. It must come before Start, which takes the length from
  // here.
  state_.BroadcastSeconds = GetParam().broadcastSeconds;
  Start(0);
  int ticks = 0;
  for (const TickState& expected : GetParam().states) {
    // Runs only the ticks still missing: for the states at 1 and 3000 that is 1 tick, then 2999.
    Tick(expected.tick - ticks);
    ticks = expected.tick;
    SCOPED_TRACE(ticks);
    EXPECT_EQ(form_->Label4->text().toStdString(), expected.clock);
    EXPECT_EQ(form_->Label2->text().toStdString(), expected.remaining);
    EXPECT_EQ(form_->ProgressBar1->minimum(), 0);
    EXPECT_EQ(form_->ProgressBar1->value(),
              expected.barFull ? form_->ProgressBar1->maximum() : ticks);
    EXPECT_EQ(form_->Timer1->isActive(), expected.running);
  }
}

// At 0 the countdown still runs; the tick that takes it below zero stops it, so one second needs
// two ticks. Rows under an hour show minutes and two-digit seconds. The longer ones show three
// parts padded with blanks: 32767 is 9 times 3600 plus 6 times 60 plus 7, hence " 9: 6: 7".
INSTANTIATE_TEST_SUITE_P(
    Cases, CountdownWindowTest,
    testing::Values(CountdownCase{"fifty_minutes",
                                  3000,
                                  {{1, "49:59", "2999", false, true},
                                   {3000, " 0:00", "0", true, true},
                                   {3001, " 0:-1", "-1", true, false}}},
                    CountdownCase{"one_second",
                                  1,
                                  {{1, " 0:00", "0", true, true}, {2, " 0:-1", "-1", true, false}}},
                    // Ends at the first tick; the bar stays still, full.
                    CountdownCase{"no_length", 0, {{1, " 0:-1", "-1", true, false}}},
                    CountdownCase{"negative_length", -5, {{1, " 0:-6", "-6", true, false}}},
                    CountdownCase{"longest_16_bit", 32768, {{1, " 9: 6: 7", "32767", false, true}}},
                    // Longer than 9 hours 6 minutes: counts down instead of wrapping.
                    CountdownCase{"eleven_hours",
                                  40000,
                                  {{1, "11: 6:39", "39999", false, true},
                                   {2, "11: 6:38", "39998", false, true}}}),
    CaseName());

// Only before the first tick is this bar empty. After it the same length shows a full bar, as the
// no_length row expects.
TEST_F(PlaybackWindowTest, BarWithoutLengthIsEmptyAndStillBeforeTheFirstTick) {
  state_.BroadcastSeconds = 0;
  Start(0);
  EXPECT_EQ(form_->ProgressBar1->minimum(), 0);
  EXPECT_GT(form_->ProgressBar1->maximum(), 0);  // a 0 to 0 range would be drawn busy
  EXPECT_EQ(form_->ProgressBar1->value(), 0);
}

// Pause does not know that the countdown has ended: its second click starts the timer again. The
// tick then goes from -1 to -2 and stops, which works only because any value below zero ends the
// countdown, not just -1.
TEST_F(PlaybackWindowTest, PauseTwiceAfterTheEndGivesOneMoreTick) {
  state_.BroadcastSeconds = 1;
  Start(0);
  Tick(2);
  ASSERT_FALSE(form_->Timer1->isActive());
  form_->Pause->click();
  form_->Pause->click();
  EXPECT_TRUE(form_->Timer1->isActive());
  Tick();
  EXPECT_EQ(form_->Label4->text(), QStringLiteral(" 0:-2"));
  EXPECT_EQ(form_->Label2->text(), QStringLiteral("-2"));
  EXPECT_FALSE(form_->Timer1->isActive());
}

// Built on WindowTest, so no series is loaded and Label2 still holds its own name where a number
// is expected. The tick must take that as a reason to stop the timer, leaving Label4 as it is and
// showing no message.
TEST_F(WindowTest, CountdownWithoutRemainingSecondsStopsQuietly) {
  MakeFormWithoutStartUpDownload();
  ASSERT_EQ(form_->Label2->text(), QStringLiteral("Label2"));
  form_->Pause->click();
  form_->Pause->click();
  ASSERT_TRUE(form_->Timer1->isActive());
  form_->Timer1Timer();
  EXPECT_FALSE(form_->Timer1->isActive());
  EXPECT_EQ(form_->Label4->text(), QStringLiteral("Label4"));
  EXPECT_TRUE(messages_.messages.empty());
  EXPECT_TRUE(messages_.errors.empty());
}

TEST_F(PlaybackWindowTest, AssistiveTechnologyHearsTheShownValues) {
  state_.BroadcastSeconds = 10;
  Start(0);
  // Three ticks from 10 leave 7 seconds, so the clock reads " 0:07" and the bar stands at 3.
  Tick(3);
  form_->Pause->click();
  form_->TrackBar1->setValue(40);
  app::SetCaption(form_->Label9, QStringLiteral("録音中"));

  struct Shown {
    QWidget* control;
    QString name;             // what the control shows
    const char* description;  // what the control is; none: not checked
  };
  for (const Shown& shown : {Shown{form_->Label4, QStringLiteral(" 0:07"), "Remaining time"},
                             Shown{form_->Label8, QStringLiteral("1"), "Number of series found"},
                             Shown{form_->Label9, QStringLiteral("録音中"), "Recording status"},
                             Shown{form_->Pause, QStringLiteral("Resume"), "Pause or resume"},
                             Shown{form_->Button2, QStringLiteral("Stop"), nullptr}}) {
    SCOPED_TRACE(shown.control->objectName().toStdString());
    EXPECT_EQ(AccessibleText(shown.control, QAccessible::Name), shown.name);
    if (shown.description != nullptr) {
      EXPECT_EQ(AccessibleText(shown.control, QAccessible::Description).toStdString(),
                shown.description);
    }
  }
  for (auto [control, value] : {std::pair<QWidget*, int>{form_->ProgressBar1, 3},
                                std::pair<QWidget*, int>{form_->TrackBar1, 40}}) {
    QAccessibleValueInterface* shown =
        QAccessible::queryAccessibleInterface(control)->valueInterface();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->currentValue().toInt(), value);
  }

  // The spinner tells whether it turns.
  app::TActivityIndicator* spinner = form_->ActivityIndicator1;
  // Kept to compare with, so the test demands that the two states differ without fixing their
  // wording.
  const QString still = AccessibleText(spinner, QAccessible::Description);
  spinner->SetAnimate(true);
  const QString turning = AccessibleText(spinner, QAccessible::Description);
  EXPECT_NE(turning, still);
  spinner->SetAnimate(false);
  EXPECT_EQ(AccessibleText(spinner, QAccessible::Description), still);
  EXPECT_FALSE(AccessibleText(spinner, QAccessible::Name).isEmpty());
}

struct SpaceCase {
  const char* name;
  // A function and not a pointer to the control, because the table is built before any window
  // exists. It is called once the test has its form.
  QWidget* (*focus)(app::TForm1& form);  // the control that has the focus
};

class SpaceKeyTest : public PlaybackWindowTest, public testing::WithParamInterface<SpaceCase> {};

TEST_P(SpaceKeyTest, EachPressTogglesPauseOnceAndGoesNoFurther) {
  Start(0);
  log_.Clear();
  // For control_made_later this call also creates the text box, so it must come before the focus
  // is set.
  QWidget* const target = GetParam().focus(*form_);
  form_->activateWindow();
  // Focus only takes effect in an active window, and activation arrives through the event loop, so
  // the test waits for it.
  ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
  target->setFocus();
  // focusWidget() is null when no child has the focus; the window itself then counts as the
  // target.
  ASSERT_EQ(form_->focusWidget() != nullptr ? form_->focusWidget() : form_.get(), target);
  const QString keyword = form_->ComboBox1->currentText();
  QSignalSpy filterClicks(form_->Filter, &QPushButton::clicked);
  // Space normally clicks a focused button. For the Pause button that would toggle a second time
  // on top of the window's own handling, so even its click count must stay 0.
  QSignalSpy pauseClicks(form_->Pause, &QPushButton::clicked);

  QTest::keyClick(target, Qt::Key_Space);
  EXPECT_EQ(form_->Pause->text(), QStringLiteral("Resume"));
  EXPECT_FALSE(form_->Timer1->isActive());
  QTest::keyClick(target, Qt::Key_Space);
  EXPECT_EQ(form_->Pause->text(), QStringLiteral("Pause"));
  EXPECT_TRUE(form_->Timer1->isActive());

  EXPECT_EQ(log_.Calls(), (std::vector<std::string>{"libvlc_media_player_pause player1",
                                                    "libvlc_media_player_pause player1"}));
  EXPECT_EQ(filterClicks.count(), 0);
  EXPECT_EQ(pauseClicks.count(), 0);
  EXPECT_EQ(form_->ComboBox1->currentText(), keyword);
  // Applies to the text box made later: the space must not have been typed into it.
  if (auto* textBox = qobject_cast<QLineEdit*>(target)) {
    EXPECT_EQ(textBox->text(), QString());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpaceKeyTest,
    testing::Values(
        SpaceCase{"keyword_box", [](app::TForm1& f) -> QWidget* { return f.ComboBox1; }},
        SpaceCase{"search_button", [](app::TForm1& f) -> QWidget* { return f.Filter; }},
        SpaceCase{"pause_button", [](app::TForm1& f) -> QWidget* { return f.Pause; }},
        SpaceCase{"episode_list", [](app::TForm1& f) -> QWidget* { return f.ListBox1; }},
        SpaceCase{"window", [](app::TForm1& f) -> QWidget* { return &f; }},
        // A text box made after the window was built.
        SpaceCase{"control_made_later",
                  [](app::TForm1& f) -> QWidget* {
                    auto* later = new QLineEdit(&f);
                    // A child added to a window that is already visible stays hidden until it is
                    // shown, and a hidden control cannot take the focus. The form is its parent
                    // and deletes it.
                    later->show();
                    return later;
                  }}),
    CaseName());

}  // namespace
