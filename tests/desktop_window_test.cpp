// The window on the desktop: its media controls (MPRIS 2) as a client on a private
// session bus sees and drives them, the sleep lock it takes from a fake logind on
// a private bus posing as the system bus, and the notification of a recording's end,
// with the fake libvlc and fake ffmpeg.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QEventLoop>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "app/desktop_integration.h"
#include "support/case_name.h"
#include "support/fake_desktop_services.h"
#include "support/fake_programs.h"
#include "support/fake_vlc.h"
#include "support/mpris_names.h"
#include "support/private_bus.h"
#include "support/window_fixture.h"

namespace {

// Episode 0 has no air date and is not listed. The last broadcast identifier makes
// the length 3000 seconds; the ampersand of the second title is markup's.
constexpr const char* kEpisodes = R"({"episodes":[
  {"program_title":"T0","stream_url":"http://x/T0.m3u8"},
  {"program_title":"T1","onair_date":"D1","stream_url":"http://x/T1.m3u8"},
  {"program_title":"Q&A","onair_date":"D2","stream_url":"http://x/QA.m3u8",
   "aa_contents_id":"v;2025-07-20T10:00:00+09:00_2025-07-20T10:50:00+09:00"}]})";

// The libvlc calls expected when a player is stopped, in their order: the player is stopped, then
// released, and its instance goes last. Player and instance carry the same number, so StopCalls(1)
// belongs to the first start.
std::vector<std::string> StopCalls(int number) {
  const std::string player = "player" + std::to_string(number);
  return {"libvlc_media_player_stop " + player, "libvlc_media_player_release " + player,
          "libvlc_release instance" + std::to_string(number)};
}

// A D-Bus value as text: an object path marked as one, a dictionary's entries
// sorted, numbers and strings as they read.
std::string Shown(const QVariant& value) {
  // A dictionary received over the bus is still in its marshalled form. It is turned into a map
  // first and then goes through this function again, to be written by the branch for maps below.
  if (value.canConvert<QDBusArgument>()) {
    return Shown(QVariant(qdbus_cast<QVariantMap>(value.value<QDBusArgument>())));
  }
  // QVariant does not turn an object path into text by itself, so the path is taken out here. The
  // prefix makes a plain string with the same characters compare unequal, which matters for
  // mpris:trackid, where the type is part of what is tested.
  if (value.userType() == qMetaTypeId<QDBusObjectPath>()) {
    return "path " + value.value<QDBusObjectPath>().path().toStdString();
  }
  if (value.userType() == QMetaType::QVariantMap) {
    std::string text = "{";
    const QVariantMap map = value.toMap();
    // QVariantMap keeps its keys in order, so equal dictionaries give equal text however they were
    // sent. Two entries read as {a=1;b=2;}.
    for (auto entry = map.cbegin(); entry != map.cend(); ++entry) {
      text += entry.key().toStdString() + "=" + Shown(entry.value()) + ";";
    }
    return text + "}";
  }
  return value.toString().toStdString();
}

// The window with its desktop side on private buses, over one series and the fake
// libvlc (all of it, or the variant that VlcVariant names).
class DesktopWindowTest : public WindowTest {
 protected:
  // The fake libvlc and the folder of the fake ffmpeg are registered before the series is opened.
  // The integration comes after that, and the client then listens on the same session bus, so that
  // the tests see what another program would see. Clearing the log last lets each test count its
  // libvlc calls from nothing.
  void SetUp() override {
    WindowTest::SetUp();
    RegisterVlcFolder(*xdg_, FakeVlcFolder(VlcVariant()));
    work_.Write("ffmpegdir.txt", fakes_.Folder());
    OpenTheOneSeries(kEpisodes);
    desktop_ = std::make_unique<app::DesktopIntegration>(
        *form_, app::DesktopBuses{session_.Connect(), system_.Connect()});
    client_ = session_.Connect();
    changes_ = std::make_unique<SignalLog>(client_, kMprisPath, kDBusProperties,
                                           QStringLiteral("PropertiesChanged"));
    seeks_ =
        std::make_unique<SignalLog>(client_, kMprisPath, kMprisPlayer, QStringLiteral("Seeked"));
    log_.Clear();
  }
  // Undoes the registration made in SetUp, so that xdg_ does not go on naming the fake folder.
  void TearDown() override { RegisterVlcFolder(*xdg_, "/opt/vlc"); }
  // SetUp asks for this, so a derived fixture picks another fake libvlc by overriding it. That
  // works because SetUp runs once the object is fully constructed; a call from the constructor of
  // this class would not reach the override.
  virtual std::string VlcVariant() const { return "full"; }

  // RadioButton1 selects playing and RadioButton3, in Record, selects recording. The button has to
  // be checked before the double click, which acts on the choice. Row 0 is T1 and row 1 is Q&A, as
  // the episode without an air date takes no row.
  void Start(int row) {
    form_->RadioButton1->setChecked(true);
    DoubleClick(form_->ListBox1, row);
  }
  void Record(int row) {
    form_->RadioButton3->setChecked(true);
    DoubleClick(form_->ListBox1, row);
  }
  // Calls the timer's handler directly, so a countdown of fifty minutes passes without waiting for
  // it.
  void Tick(int times) {
    for (int i = 0; i < times; ++i) form_->Timer1Timer();
  }

  // Reads through the client's connection, so the answer is what travels over the bus and not the
  // state of an object in this process.
  QVariant Property(const QString& name, const QString& interface = kMprisPlayer) {
    return ReadProperty(client_, kMprisService, kMprisPath, interface, name);
  }
  std::string Status() {
    return Property(QStringLiteral("PlaybackStatus")).toString().toStdString();
  }
  // The player interface is the default; Raise and Quit belong to the root interface and name it.
  // The reply is returned so that a test can tell an ordinary answer from an error.
  QDBusMessage Call(const QString& method, const QVariantList& arguments = {},
                    const QString& interface = kMprisPlayer) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(kMprisService, kMprisPath, interface, method);
    call.setArguments(arguments);
    return CallAndWait(client_, call);
  }
  void SetVolume(double volume) {
    QDBusMessage set = QDBusMessage::createMethodCall(kMprisService, kMprisPath, kDBusProperties,
                                                      QStringLiteral("Set"));
    // Set takes its value as a D-Bus variant, hence the wrapping in QDBusVariant. A bare double
    // would give the call another signature.
    set << kMprisPlayer << QStringLiteral("Volume") << QVariant::fromValue(QDBusVariant(volume));
    EXPECT_EQ(CallAndWait(client_, set).type(), QDBusMessage::ReplyMessage);
  }
  // The properties announced since the last look, each with its latest value. A
  // call answered after the window's changes is answered after their signals too.
  std::map<std::string, std::string> Announced() {
    Property(QStringLiteral("PlaybackStatus"));
    std::map<std::string, std::string> announced;
    for (const QDBusMessage& signal : changes_->messages) {
      // PropertiesChanged carries the interface name first and the dictionary of changed values
      // second.
      EXPECT_EQ(signal.arguments().at(0).toString(), kMprisPlayer);
      const auto changed = qdbus_cast<QVariantMap>(signal.arguments().at(1).value<QDBusArgument>());
      for (auto entry = changed.cbegin(); entry != changed.cend(); ++entry) {
        // A later signal overwrites an earlier one: if the status went to Paused and back to
        // Playing between two looks, a single entry with Playing remains.
        announced[entry.key().toStdString()] = Shown(entry.value());
      }
    }
    // Emptied so that the next look starts here. Tests also call this function and drop its
    // result, just to forget what their preparation announced.
    changes_->messages.clear();
    return announced;
  }
  // The positions the Seeked signals told of since the last look.
  std::vector<qlonglong> Seeked() {
    // The value read is not used. Waiting for its answer is what brings in the signals sent before
    // it, as in Announced.
    Property(QStringLiteral("PlaybackStatus"));
    std::vector<qlonglong> positions;
    for (const QDBusMessage& signal : seeks_->messages) {
      positions.push_back(signal.arguments().at(0).toLongLong());
    }
    seeks_->messages.clear();
    return positions;
  }

  // The order of these members matters, because they are destroyed from the last to the first: the
  // integration goes before the signal logs and the client, then come the fake services, and the
  // buses they are connected to go after them.
  FakePrograms fakes_;
  PrivateBus session_;
  PrivateBus system_;
  FakeLogind logind_{system_.Connect()};
  FakeNotifications notifications_{session_.Connect()};
  FakeVlcLog log_;
  // QDBusConnection has no default constructor, so it starts with an empty name and SetUp assigns
  // the real connection.
  QDBusConnection client_{QString()};
  std::unique_ptr<SignalLog> changes_;
  std::unique_ptr<SignalLog> seeks_;
  std::unique_ptr<app::DesktopIntegration> desktop_;  // before the window goes
};

// The track number is the episode's index in kEpisodes and not its row, so T1 in row 0 is track 1.
// The length is in microseconds: 3000 seconds are 3000000000.
const std::map<std::string, std::string> kT1{{"mpris:trackid", "path /org/ondolin/Ondolin/Track/1"},
                                             {"xesam:title", "T1"},
                                             {"xesam:album", "Series"},
                                             {"mpris:length", "3000000000"},
                                             {"xesam:url", "http://x/T1.m3u8"}};

TEST_F(DesktopWindowTest, StatusMetadataAndVolumeFollowTheWindow) {
  auto qa = kT1;
  qa["mpris:trackid"] = "path /org/ondolin/Ondolin/Track/2";
  qa["xesam:title"] = "Q&A";
  qa["xesam:url"] = "http://x/QA.m3u8";
  // These change together when a player appears or goes. A change between playing and paused
  // leaves the four Can properties as they are.
  const std::string all[] = {"PlaybackStatus", "Metadata", "CanPlay",
                             "CanPause",       "CanSeek",  "CanControl"};

  // After act has run on the window, status, metadata and volume are what the client must read,
  // and announced names the properties that this step alone has to signal.
  struct Step {
    const char* name;
    std::function<void()> act;
    const char* status;
    std::map<std::string, std::string> metadata;
    const char* volume;
    std::set<std::string> announced;
  };
  // Each step goes on from the state the one before left, so their order cannot be changed freely.
  // The volume of 0.55 set while paused, for example, must outlast both the new start and the
  // stop, and the new start announces a status because it follows a pause.
  const std::vector<Step> steps = {
      {"before a start", [] {}, "Stopped", {}, "1", {}},
      {"started", [&] { Start(0); }, "Playing", kT1, "1", {std::begin(all), std::end(all)}},
      {"paused by the button",
       [&] { form_->Pause->click(); },
       "Paused",
       kT1,
       "1",
       {"PlaybackStatus"}},
      {"slider moved", [&] { form_->TrackBar1->setValue(55); }, "Paused", kT1, "0.55", {"Volume"}},
      // A new start plays, though the button still reads Resume.
      {"started again", [&] { Start(1); }, "Playing", qa, "0.55", {"PlaybackStatus", "Metadata"}},
      {"stopped by the button",
       [&] { form_->Button2->click(); },
       "Stopped",
       {},
       "0.55",
       {std::begin(all), std::end(all)}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.act();
    EXPECT_EQ(Status(), step.status);
    const QVariant metadata = Property(QStringLiteral("Metadata"));
    std::map<std::string, std::string> shown;
    // Iterating a QMap directly yields values without their keys; the std::map gives the pairs
    // that the binding needs.
    for (const auto& [key, value] :
         qdbus_cast<QVariantMap>(metadata.value<QDBusArgument>()).toStdMap()) {
      shown[key.toStdString()] = Shown(value);
    }
    EXPECT_EQ(shown, step.metadata);
    EXPECT_EQ(Shown(Property(QStringLiteral("Volume"))), step.volume);
    // The std::string makes this a comparison of text. Two const char pointers would be compared
    // by address.
    const bool control = step.status != std::string("Stopped");
    for (const char* can : {"CanPlay", "CanPause", "CanSeek", "CanControl"}) {
      EXPECT_EQ(Property(QString::fromLatin1(can)).toBool(), control) << can;
    }
    // Every change is announced with its new value, and nothing else is.
    const auto announced = Announced();
    std::set<std::string> names;
    for (const auto& [name, value] : announced) names.insert(name);
    EXPECT_EQ(names, step.announced);
    // Besides being announced, the value in the signal must be the one a client reads afterwards;
    // a signal with an outdated status would fail here.
    if (announced.count("PlaybackStatus") != 0) {
      EXPECT_EQ(announced.at("PlaybackStatus"), step.status);
    }
    if (announced.count("Volume") != 0) {
      EXPECT_EQ(announced.at("Volume"), step.volume);
    }
  }
  // The caption is still the one from the pause in the third step. Neither the new start nor the
  // stop resets it, so the status a client reads cannot be taken from the button alone.
  EXPECT_EQ(form_->Pause->text(), QStringLiteral("Resume"));
  EXPECT_TRUE(messages_.messages.empty());
}

// The state to prepare, the method to call, and what the window and the fake libvlc must show
// afterwards. The calls are compared as a whole list, so an empty one demands that the method
// leaves libvlc alone.
struct MethodCase {
  const char* name;
  const char* before;  // "nothing", "playing" or "paused"
  const char* method;
  const char* status;
  const char* caption;
  bool countdownRuns;
  std::vector<std::string> calls;
};

class DesktopMethodTest : public DesktopWindowTest,
                          public testing::WithParamInterface<MethodCase> {};

TEST_P(DesktopMethodTest, GoesThroughTheWindowsHandlers) {
  const MethodCase& c = GetParam();
  if (c.before != std::string("nothing")) Start(0);
  if (c.before == std::string("paused")) form_->Pause->click();
  // Cleared after the preparation, so that the start and the click on Pause do not count as calls
  // made by the method.
  log_.Clear();
  const QString clock = form_->Label4->text();
  // A method that finds nothing to do, such as Stop without a player, must still give an ordinary
  // reply and not an error.
  EXPECT_EQ(Call(QString::fromLatin1(c.method)).type(), QDBusMessage::ReplyMessage);
  EXPECT_EQ(Status(), c.status);
  EXPECT_EQ(form_->Pause->text().toStdString(), c.caption);
  EXPECT_EQ(form_->Timer1->isActive(), c.countdownRuns);
  // None of the methods may change the time shown. Whether it goes on running is told by Timer1 in
  // the check before.
  EXPECT_EQ(form_->Label4->text(), clock);
  EXPECT_EQ(log_.Calls(), c.calls);
}

// This libvlc function toggles, so the same single call stands for pausing and for resuming. That
// is why Pause while paused and Play while playing must not make it: the call would do the
// opposite of what was asked.
const std::vector<std::string> kPause = {"libvlc_media_player_pause player1"};

// The two stop cases differ in the caption, as stopping leaves it as it was: Pause after playing,
// Resume after a pause. Next is answered but changes nothing, neither the status nor the
// countdown.
INSTANTIATE_TEST_SUITE_P(
    Cases, DesktopMethodTest,
    testing::Values(
        MethodCase{"play_pause_while_playing", "playing", "PlayPause", "Paused", "Resume", false,
                   kPause},
        MethodCase{"play_pause_while_paused", "paused", "PlayPause", "Playing", "Pause", true,
                   kPause},
        MethodCase{"pause_while_playing", "playing", "Pause", "Paused", "Resume", false, kPause},
        MethodCase{"pause_while_paused", "paused", "Pause", "Paused", "Resume", false, {}},
        MethodCase{"play_while_paused", "paused", "Play", "Playing", "Pause", true, kPause},
        MethodCase{"play_while_playing", "playing", "Play", "Playing", "Pause", true, {}},
        MethodCase{"stop_while_playing", "playing", "Stop", "Stopped", "Pause", false,
                   StopCalls(1)},
        MethodCase{"stop_while_paused", "paused", "Stop", "Stopped", "Resume", false, StopCalls(1)},
        MethodCase{
            "play_pause_without_a_player", "nothing", "PlayPause", "Stopped", "Pause", false, {}},
        MethodCase{"play_without_a_player", "nothing", "Play", "Stopped", "Pause", false, {}},
        MethodCase{"stop_without_a_player", "nothing", "Stop", "Stopped", "Pause", false, {}},
        MethodCase{"next_has_nowhere_to_go", "playing", "Next", "Playing", "Pause", true, {}}),
    CaseName());

TEST_F(DesktopWindowTest, VolumeMovesTheSliderWhichSetsThePlayer) {
  Start(0);
  log_.Clear();
  // Called to drop the announcements of the start, which would otherwise be counted with the first
  // setting.
  Announced();
  struct Setting {
    double volume;
    int slider;
    std::vector<std::string> calls;
    std::map<std::string, std::string> announced;
  };
  // The settings build on each other: the second 0.4 is no change only because the first was
  // applied. The slider runs from 0 to 100 and holds the volume in whole steps, so 1.7 ends at 100
  // and is announced as 1, while 0.333 becomes 33 and is announced as 0.33.
  for (const Setting& setting :
       {Setting{0.4, 40, {"libvlc_audio_set_volume player1 40"}, {{"Volume", "0.4"}}},
        Setting{0.4, 40, {}, {}},  // no change: neither the player nor the desktop hears of it
        Setting{1.7, 100, {"libvlc_audio_set_volume player1 100"}, {{"Volume", "1"}}},
        Setting{-0.5, 0, {"libvlc_audio_set_volume player1 0"}, {{"Volume", "0"}}},
        Setting{0.333, 33, {"libvlc_audio_set_volume player1 33"}, {{"Volume", "0.33"}}}}) {
    SCOPED_TRACE(setting.volume);
    log_.Clear();
    // Sent over the bus as a client would do it. The slider, the libvlc call and the announcement
    // are then three views of this one request.
    SetVolume(setting.volume);
    EXPECT_EQ(form_->TrackBar1->value(), setting.slider);
    EXPECT_EQ(log_.Calls(), setting.calls);
    EXPECT_EQ(Announced(), setting.announced);
  }
}

// The units differ between the two sides: a client gives microseconds and libvlc takes
// milliseconds, so 600'000'000 goes in and 600'000 comes out. The fields remaining, clock and bar
// are looked at only where countdownSet is true; otherwise the three controls must stay as they
// were.
struct SeekCase {
  const char* name;
  const char* before;  // "playing", "paused", "ended" (the countdown stopped by itself), "nothing"
  const char* method;  // "SetPosition" or "Seek"
  qlonglong microseconds;
  int64_t setTime;  // the position libvlc is given, -1 for none
  bool countdownSet;
  const char* remaining;  // Label2 then
  const char* clock;      // Label4 then
  int bar;
};

class DesktopSeekTest : public DesktopWindowTest, public testing::WithParamInterface<SeekCase> {};

TEST_P(DesktopSeekTest, MovesThePlayerAndTellsTheCountdown) {
  const SeekCase& c = GetParam();
  const std::string before = c.before;
  if (before != "nothing") Start(0);
  if (before == "paused") {
    form_->Pause->click();  // the fake's clock stops
    // Gives the relative seek a known starting point. The clock stands still at 600 seconds, so 30
    // seconds on is exactly 630'000 milliseconds.
    Call(QStringLiteral("SetPosition"),
         {QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/ondolin/Ondolin/Track/1"))),
          qlonglong{600'000'000}});
  }
  // From 3000, the first 3000 ticks lead down to 0 and one more goes past it, which stops the
  // countdown while the player stays.
  if (before == "ended") Tick(3001);
  // Forgets the signal that the preparing SetPosition caused; only the call under test may be seen
  // below.
  Seeked();
  log_.Clear();
  // The state before the call, for the cases in which the countdown must not be touched.
  const QString remaining = form_->Label2->text();
  const QString clock = form_->Label4->text();
  const int bar = form_->ProgressBar1->value();
  const bool countdownRan = form_->Timer1->isActive();

  QVariantList arguments;
  // SetPosition takes the track and then the position, whereas Seek takes an offset alone. The
  // path therefore has to be added before the number that both share.
  if (c.method == std::string("SetPosition")) {
    arguments << QVariant::fromValue(
        QDBusObjectPath(QStringLiteral("/org/ondolin/Ondolin/Track/1")));
  }
  arguments << c.microseconds;
  EXPECT_EQ(Call(QString::fromLatin1(c.method), arguments).type(), QDBusMessage::ReplyMessage);

  std::vector<std::string> calls;
  // An offset needs the current time, so Seek asks the player for it first. SetPosition is given
  // an absolute position and must not ask.
  if (c.method == std::string("Seek") && before != "nothing") {
    calls.push_back("libvlc_media_player_get_time player1");
  }
  if (c.setTime >= 0) {
    calls.push_back("libvlc_media_player_set_time player1 " + std::to_string(c.setTime));
    // The signal tells of the position actually set, in microseconds again. For a request past the
    // end that is the end: 3'000'000 milliseconds are announced as 3'000'000'000 and not as the
    // 4'000'000'000 asked for.
    EXPECT_EQ(Seeked(), std::vector<qlonglong>{c.setTime * 1000});
  } else {
    EXPECT_EQ(Seeked(), std::vector<qlonglong>{});
  }
  EXPECT_EQ(log_.Calls(), calls);
  if (c.countdownSet) {
    EXPECT_EQ(form_->Label2->text().toStdString(), c.remaining);
    EXPECT_EQ(form_->Label4->text().toStdString(), c.clock);
    EXPECT_EQ(form_->ProgressBar1->value(), c.bar);
  } else {
    EXPECT_EQ(form_->Label2->text(), remaining);
    EXPECT_EQ(form_->Label4->text(), clock);
    EXPECT_EQ(form_->ProgressBar1->value(), bar);
  }
  // Seeking neither starts nor stops the timer. A countdown that had ended stays ended even though
  // the player moves back to ten minutes.
  EXPECT_EQ(form_->Timer1->isActive(), countdownRan);
  EXPECT_TRUE(messages_.messages.empty());
}

// With a length of 3000 seconds, ten minutes leave 3000 - 600 = 2400, shown as 40:00, and the bar
// stands at the 600 seconds passed. Requests outside the episode are held to its limits: 4000
// seconds become 3000 with nothing left, and minus 5 becomes 0 with the full 50:00.
INSTANTIATE_TEST_SUITE_P(
    Cases, DesktopSeekTest,
    testing::Values(SeekCase{"to_ten_minutes", "playing", "SetPosition", 600'000'000, 600'000, true,
                             "2400", "40:00", 600},
                    SeekCase{"past_the_end", "playing", "SetPosition", 4'000'000'000, 3'000'000,
                             true, "0", " 0:00", 3000},
                    SeekCase{"below_the_start", "playing", "SetPosition", -5'000'000, 0, true,
                             "3000", "50:00", 0},
                    // The fake's clock has just started: a minute back lands on the start.
                    SeekCase{"a_minute_back_from_the_start", "playing", "Seek", -60'000'000, 0,
                             true, "3000", "50:00", 0},
                    // Paused at ten minutes: the clock stands still, and so does the countdown.
                    SeekCase{"half_a_minute_on_while_paused", "paused", "Seek", 30'000'000, 630'000,
                             false, "", "", 0},
                    SeekCase{"after_the_countdown_ended", "ended", "SetPosition", 600'000'000,
                             600'000, false, "", "", 0},
                    SeekCase{"without_a_player", "nothing", "SetPosition", 600'000'000, -1, false,
                             "", "", 0}),
    CaseName());

// The second start makes Q&A the current episode, with the path Track/2. A request that still
// names Track/1 comes from a client that has not yet noticed, and it must not move the new
// episode: no libvlc call and no Seeked signal.
TEST_F(DesktopWindowTest, SetPositionForAnEarlierEpisodeIsIgnored) {
  Start(0);
  Start(1);
  log_.Clear();
  Call(QStringLiteral("SetPosition"),
       {QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/ondolin/Ondolin/Track/1"))),
        qlonglong{600'000'000}});
  EXPECT_EQ(log_.Calls(), std::vector<std::string>{});
  EXPECT_EQ(Seeked(), std::vector<qlonglong>{});
}

TEST_F(DesktopWindowTest, PositionAsksThePlayerOnlyWhenAClientAsks) {
  Start(0);
  log_.Clear();
  // Pausing first stops the fake's clock, so the position set next stays put until the player is
  // resumed.
  form_->Pause->click();
  Call(QStringLiteral("SetPosition"),
       {QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/ondolin/Ondolin/Track/1"))),
        qlonglong{754'000'000}});
  Tick(5);
  form_->Pause->click();
  form_->Pause->click();
  // The complete list of calls, in which get_time is missing: neither ticks nor clicks on the
  // button may ask the player for its time.
  EXPECT_EQ(log_.Calls(),
            (std::vector<std::string>{
                "libvlc_media_player_pause player1", "libvlc_media_player_set_time player1 754000",
                "libvlc_media_player_pause player1", "libvlc_media_player_pause player1"}));
  log_.Clear();
  // The player's clock ran for the moment between the last two clicks.
  const qlonglong position = Property(QStringLiteral("Position")).toLongLong();
  // 754 seconds is the position set while paused. The upper bound allows one second for the short
  // run between the last two clicks.
  EXPECT_GE(position, 754'000'000);
  EXPECT_LT(position, 755'000'000);
  // Reading Position once costs one question to the player, not more.
  EXPECT_EQ(log_.Calls(), std::vector<std::string>{"libvlc_media_player_get_time player1"});
  // Position changes all the time and is never announced.
  EXPECT_EQ(Announced().count("Position"), 0u);
}

class DesktopWithoutTimeTest : public DesktopWindowTest {
 protected:
  // Chooses the fake libvlc variant that SetUp registers for this fixture.
  std::string VlcVariant() const override { return "without_time"; }
};

TEST_F(DesktopWithoutTimeTest, ALibvlcWithoutTheTimeFunctionsPlaysButCannotSeek) {
  Start(0);
  EXPECT_TRUE(messages_.messages.empty());
  EXPECT_EQ(Status(), "Playing");
  EXPECT_FALSE(Property(QStringLiteral("CanSeek")).toBool());
  EXPECT_TRUE(Property(QStringLiteral("CanPause")).toBool());
  // The position is still answered, as 0, so a client that reads it gets a number.
  EXPECT_EQ(Property(QStringLiteral("Position")).toLongLong(), 0);
  log_.Clear();
  // Sent although CanSeek is false, since a client may ask regardless. Such requests must reach
  // neither libvlc nor the countdown, and no Seeked signal may claim a new position.
  Call(QStringLiteral("SetPosition"),
       {QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/ondolin/Ondolin/Track/1"))),
        qlonglong{600'000'000}});
  Call(QStringLiteral("Seek"), {qlonglong{30'000'000}});
  EXPECT_EQ(log_.Calls(), std::vector<std::string>{});
  EXPECT_EQ(Seeked(), std::vector<qlonglong>{});
  EXPECT_EQ(form_->Label2->text(), QStringLiteral("3000"));
}

// A player whose pause fails, asked to pause by the button, the space key or a
// desktop client: each shows the window's error message, the window lives on, and
// the desktop is told what the button then says.
enum class PauseWay { kButton, kSpaceKey, kDesktopClient };
// One way to ask for the pause per case; the expectations are the same for all three and therefore
// stand in the test itself.
struct FailingPauseCase {
  const char* name;
  PauseWay way;
};

class DesktopFailingPauseTest : public DesktopWindowTest,
                                public testing::WithParamInterface<FailingPauseCase> {
 protected:
  std::string VlcVariant() const override { return "failing_pause"; }

  // Carries out the same request by the chosen way, so that the test can make it twice without
  // knowing which one it is.
  void AskToPause(PauseWay way) {
    switch (way) {
      case PauseWay::kButton:
        form_->Pause->click();
        break;
      case PauseWay::kSpaceKey:
        // The key goes to the widget that has the focus, as a real key press would, and to the
        // form itself if none has it.
        QTest::keyClick(form_->focusWidget() ? form_->focusWidget() : form_.get(), Qt::Key_Space);
        break;
      case PauseWay::kDesktopClient:
        // The client gets an ordinary reply even though the pause fails; the error is shown by the
        // window and not sent over the bus.
        EXPECT_EQ(Call(QStringLiteral("PlayPause")).type(), QDBusMessage::ReplyMessage);
        break;
    }
  }
};

TEST_P(DesktopFailingPauseTest, ShowsTheErrorAndTellsTheDesktopWhatTheButtonSays) {
  Start(0);
  ASSERT_EQ(Status(), "Playing");
  // Drops what the start announced, so that the PlaybackStatus counted below comes from the
  // failing pause.
  Announced();
  AskToPause(GetParam().way);
  EXPECT_EQ(messages_.errors, std::vector<std::string>{"the player cannot pause."});
  // The caption turns although the player refused, and the status the desktop reads turns with it.
  // The second request below turns both back to Pause and Playing, with a second error message.
  EXPECT_EQ(form_->Pause->text(), QStringLiteral("Resume"));
  EXPECT_EQ(Status(), "Paused");
  EXPECT_EQ(Announced().count("PlaybackStatus"), 1U);
  // The window still answers: the next request is carried out and fails the same way.
  AskToPause(GetParam().way);
  EXPECT_EQ(messages_.errors.size(), 2U);
  EXPECT_EQ(form_->Pause->text(), QStringLiteral("Pause"));
  EXPECT_EQ(Status(), "Playing");
}

INSTANTIATE_TEST_SUITE_P(Ways, DesktopFailingPauseTest,
                         testing::Values(FailingPauseCase{"button", PauseWay::kButton},
                                         FailingPauseCase{"space_key", PauseWay::kSpaceKey},
                                         FailingPauseCase{"desktop_client",
                                                          PauseWay::kDesktopClient}),
                         CaseName());

TEST_F(DesktopWindowTest, TheRootInterfaceNamesTheProgramAndRaisesAndClosesTheWindow) {
  EXPECT_EQ(Property(QStringLiteral("Identity"), kMprisRoot).toString(), QStringLiteral("Ondolin"));
  EXPECT_EQ(Property(QStringLiteral("DesktopEntry"), kMprisRoot).toString(),
            QStringLiteral("org.ondolin.Ondolin"));
  EXPECT_TRUE(Property(QStringLiteral("CanRaise"), kMprisRoot).toBool());
  EXPECT_TRUE(Property(QStringLiteral("CanQuit"), kMprisRoot).toBool());
  EXPECT_FALSE(Property(QStringLiteral("HasTrackList"), kMprisRoot).toBool());

  // Raise needs something to undo. If minimising did not work, the checks after it would prove
  // nothing, hence the ASSERT.
  form_->showMinimized();
  ASSERT_TRUE(form_->isMinimized());
  Call(QStringLiteral("Raise"), {}, kMprisRoot);
  EXPECT_FALSE(form_->isMinimized());
  EXPECT_TRUE(form_->isVisible());

  // A player is started before Quit, so that the empty log at the end has a meaning: there was
  // something to stop, and closing the window did not stop it.
  Start(0);
  log_.Clear();
  Call(QStringLiteral("Quit"), {}, kMprisRoot);
  EXPECT_FALSE(form_->isVisible());
  // As with the close button, the window is closed, not destroyed: the program's
  // end stops the player.
  EXPECT_EQ(log_.Calls(), std::vector<std::string>{});
}

TEST_F(DesktopWindowTest, ASecondInstanceTakesANameOfItsOwn) {
  // The suffix is the process id. Both integrations live in this test's process, so the second
  // one's name is made from the test's own id.
  const QString own = kMprisService + QStringLiteral(".instance") +
                      QString::number(QCoreApplication::applicationPid());
  ASSERT_EQ(desktop_->MprisName(), kMprisService);
  {
    // Lives only inside this block, so its destructor has run before the names are checked again.
    // The first integration still holds the plain name, which forces the second to take the longer
    // one.
    const app::DesktopIntegration second(*form_, app::DesktopBuses{session_.Connect(), {}});
    EXPECT_EQ(second.MprisName(), own);
    EXPECT_EQ(
        ReadProperty(client_, own, kMprisPath, kMprisRoot, QStringLiteral("Identity")).toString(),
        QStringLiteral("Ondolin"));
  }
  // Its name goes with it; the first keeps its own.
  QDBusMessage owner = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
  EXPECT_FALSE(CallAndWait(client_, QDBusMessage(owner) << own).arguments().value(0).toBool());
  EXPECT_TRUE(
      CallAndWait(client_, QDBusMessage(owner) << kMprisService).arguments().value(0).toBool());
}

// Runs playerctl on the session bus, the window answering meanwhile; its output.
std::string RunPlayerctl(const PrivateBus& bus, const QStringList& arguments) {
  QProcess playerctl;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // Points playerctl at the private bus; with the inherited address it would look for players on
  // the desktop's own session.
  environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.Address());
  playerctl.setProcessEnvironment(environment);
  // The window answers from this same thread. Waiting with waitForFinished would block it, and
  // playerctl would get no answers, so an event loop runs until the process ends.
  QEventLoop loop;
  QObject::connect(&playerctl, &QProcess::finished, &loop, &QEventLoop::quit);
  // A program that cannot be started does not emit finished, so an error has to end the loop as
  // well. The timer below ends it after ten seconds if neither signal comes.
  QObject::connect(&playerctl, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
  QTimer::singleShot(10'000, &loop, &QEventLoop::quit);
  playerctl.start(QStringLiteral("playerctl"),
                  QStringList{QStringLiteral("-p"), QStringLiteral("ondolin")} + arguments);
  loop.exec();
  EXPECT_EQ(playerctl.state(), QProcess::NotRunning) << arguments.join(u' ').toStdString();
  EXPECT_EQ(playerctl.exitCode(), 0) << arguments.join(u' ').toStdString() << ": "
                                     << playerctl.readAllStandardError().toStdString();
  // Reached with a live process only after the time ran out. It is killed and then waited for, so
  // that the QProcess is not destroyed while its child still runs.
  if (playerctl.state() != QProcess::NotRunning) playerctl.kill();
  playerctl.waitForFinished();
  return playerctl.readAllStandardOutput().toStdString();
}

TEST_F(DesktopWindowTest, PlayerctlReadsAndDrivesTheWindow) {
  Start(0);
  log_.Clear();
  struct Command {
    QStringList arguments;
    std::string output;
    std::function<void()> check;  // the window afterwards
  };
  // The commands run in this order on one window, each on the state left by the one before. The
  // play-pause pauses the player, which is why the position set to 600 is later read back as
  // exactly 600.000000.
  const std::vector<Command> commands = {
      {{QStringLiteral("status")}, "Playing\n", [] {}},
      {{QStringLiteral("metadata"), QStringLiteral("--format"),
        QStringLiteral("{{title}} / {{album}} / {{mpris:length}} / {{xesam:url}}")},
       "T1 / Series / 3000000000 / http://x/T1.m3u8\n",
       [] {}},
      {{QStringLiteral("play-pause")},
       "",
       [&] {
         EXPECT_EQ(form_->Pause->text(), QStringLiteral("Resume"));
         EXPECT_FALSE(form_->Timer1->isActive());
       }},
      {{QStringLiteral("status")}, "Paused\n", [] {}},
      {{QStringLiteral("position"), QStringLiteral("600")}, "", [] {}},
      {{QStringLiteral("position")}, "600.000000\n", [] {}},
      {{QStringLiteral("volume"), QStringLiteral("0.4")},
       "",
       [&] { EXPECT_EQ(form_->TrackBar1->value(), 40); }},
      {{QStringLiteral("volume")}, "0.400000\n", [] {}},
      {{QStringLiteral("stop")}, "", [&] { EXPECT_FALSE(form_->Timer1->isActive()); }},
      {{QStringLiteral("status")}, "Stopped\n", [] {}},
  };
  for (const Command& command : commands) {
    SCOPED_TRACE(command.arguments.join(u' ').toStdString());
    EXPECT_EQ(RunPlayerctl(session_, command.arguments), command.output);
    command.check();
  }
  // The same requests as libvlc sees them: 600 seconds arrive as 600000 milliseconds and the
  // volume 0.4 as 40. The calls for the stop follow at the end.
  std::vector<std::string> expected = {
      "libvlc_media_player_pause player1", "libvlc_media_player_set_time player1 600000",
      "libvlc_media_player_get_time player1", "libvlc_audio_set_volume player1 40"};
  const auto stop = StopCalls(1);
  expected.insert(expected.end(), stop.begin(), stop.end());
  auto calls = log_.Calls();
  // playerctl reads the position whenever it reads all properties; only the order
  // of the other calls, and that the clock was read, matter.
  std::erase(calls, "libvlc_media_player_get_time player1");
  std::erase(expected, "libvlc_media_player_get_time player1");
  EXPECT_EQ(calls, expected);
}

TEST_F(DesktopWindowTest, ASleepLockIsHeldWhilePlayingOrRecording) {
  // Keeps the fake ffmpeg running until Release is called, so that the recording lasts as long as
  // the test needs it.
  fakes_.Hold(true);
  // Locks are taken and given back through the bus, so the state is waited for and not compared at
  // once. The whole list must be equal, which also proves that an earlier lock is gone when the
  // reason changes.
  const auto holds = [&](const QStringList& reasons) {
    return ProcessEventsUntil([&] { return logind_.HeldReasons() == reasons; });
  };
  const QString playing = QStringLiteral("Playing an episode");
  EXPECT_TRUE(holds({}));
  Start(0);
  EXPECT_TRUE(holds({playing}));
  ASSERT_FALSE(logind_.Locks().empty());
  // The arguments of logind's Inhibit in their order: what is held off, who asks, why, and the
  // mode. The mode block holds sleep off entirely, where delay would only put it off for a short
  // time.
  EXPECT_EQ(logind_.Locks().front().arguments,
            (QStringList{QStringLiteral("sleep"), QStringLiteral("Ondolin"), playing,
                         QStringLiteral("block")}));
  form_->Pause->click();
  EXPECT_TRUE(holds({}));
  form_->Pause->click();
  EXPECT_TRUE(holds({playing}));
  Record(0);
  // One lock with a combined reason, not one for playing and another for recording.
  EXPECT_TRUE(holds({QStringLiteral("Playing and recording episodes")}));
  // Stops the player alone. The recording goes on, so a lock must remain, now with the reason for
  // recording.
  form_->Button2->click();
  EXPECT_TRUE(holds({QStringLiteral("Recording an episode")}));
  // The fake ffmpeg is a process of its own and needs time to show up. Until its run is recorded,
  // there is nothing for front to return.
  ASSERT_TRUE(PollUntil([&] { return fakes_.Runs("ffmpeg").size() == 1; }));
  fakes_.Release(fakes_.Runs("ffmpeg").front());
  EXPECT_TRUE(holds({}));
}

TEST_F(DesktopWindowTest, TheSleepLockGoesWhenTheCountdownEndsByItself) {
  // Set before the start, so that the countdown begins at 2.
  state_.BroadcastSeconds = 2;
  Start(0);
  EXPECT_TRUE(ProcessEventsUntil([&] { return logind_.HeldReasons().size() == 1; }));
  // Two ticks go from 2 to 0, where the lock is still held. The third goes past zero, stops the
  // timer and gives the lock back.
  Tick(2);
  EXPECT_EQ(logind_.HeldReasons().size(), 1u);
  Tick(1);
  EXPECT_FALSE(form_->Timer1->isActive());
  EXPECT_TRUE(ProcessEventsUntil([&] { return logind_.HeldReasons().isEmpty(); }));
  EXPECT_EQ(Status(), "Playing");  // the player is still there, and Stop still stops it
}

// The last field holds the messages the window itself shows. A missing ffmpeg is told of in both
// places, whereas an exit code other than 0 is told of in the notification alone.
struct NotificationCase {
  const char* name;
  std::string ffmpeg;  // "fake", "missing" or "fails"
  const char* summary;
  std::vector<std::string> messages;
};

class RecordingNotificationTest : public DesktopWindowTest,
                                  public testing::WithParamInterface<NotificationCase> {};

TEST_P(RecordingNotificationTest, TellsTheDesktopThatTheRecordingEnded) {
  // Both failing cases remove the fake first. For "missing" that is all; for "fails" a script that
  // ends with code 3 takes its place, and needs its permissions set before it can be run.
  if (GetParam().ffmpeg != "fake") std::filesystem::remove(fakes_.Path("ffmpeg"));
  if (GetParam().ffmpeg == "fails") {
    std::ofstream(fakes_.Path("ffmpeg")) << "#!/bin/sh\nexit 3\n";
    std::filesystem::permissions(fakes_.Path("ffmpeg"), std::filesystem::perms::owner_all);
  }
  // Row 1 is Q&A, chosen for the ampersand in its file name, which the check of the body below
  // relies on.
  Record(1);
  // The recording ends in another process and the notification comes over the bus, so the test
  // waits for it; front below needs at least one.
  ASSERT_TRUE(ProcessEventsUntil([&] { return !notifications_.received.empty(); }));
  const FakeNotifications::Notification& told = notifications_.received.front();
  EXPECT_EQ(told.appName, QStringLiteral("Ondolin"));
  EXPECT_EQ(told.summary.toStdString(), GetParam().summary);
  // The full name of the file, as markup.
  const std::string file = (std::filesystem::current_path() / "Q&A.m4a").string();
  // Escaping turns the ampersand into its entity, so a body with the bare file name would fail
  // here.
  EXPECT_EQ(told.body.toStdString(), QString::fromStdString(file).toHtmlEscaped().toStdString());
  EXPECT_EQ(told.hints.value(QStringLiteral("desktop-entry")).toString(),
            QStringLiteral("org.ondolin.Ondolin"));
  EXPECT_EQ(messages_.messages, GetParam().messages);
  EXPECT_EQ(notifications_.received.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecordingNotificationTest,
    testing::Values(NotificationCase{"finished", "fake", "Recording ended", {}},
                    NotificationCase{"ffmpeg_missing",
                                     "missing",
                                     "Recording failed: ffmpeg could not be started",
                                     {"exec error"}},
                    NotificationCase{"ffmpeg_failed",
                                     "fails",
                                     "Recording failed: ffmpeg ended with exit code 3",
                                     {}}),
    CaseName());

// The program itself, started beside the window under test, which already owns the
// player's name.
TEST_F(DesktopWindowTest, TheProgramOwnsItsNameFromStartUpUntilItIsQuit) {
  // An empty list of corners is enough, as only the program's name on the bus and its end are
  // tested.
  SetCorners("[]");
  // Written to the folder that becomes the program's working directory below, so that it asks the
  // test's service for the catalogue.
  work_.Write("cataloguehost.txt", service_->Host());
  QProcess program;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  // Both bus addresses are replaced, so the program meets the same fakes as the window under test.
  // The offscreen platform lets it run without a display.
  environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), session_.Address());
  environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), system_.Address());
  program.setProcessEnvironment(environment);
  program.setWorkingDirectory(QString::fromStdString(work_.Path().string()));
  program.start(QStringLiteral(ONDOLIN_BINARY), QStringList());
  // The process id used in the name below is known only once the program has started.
  ASSERT_TRUE(program.waitForStarted());
  const QString name =
      kMprisService + QStringLiteral(".instance") + QString::number(program.processId());
  // The message is built anew on each call because the stream operator adds to its arguments; a
  // message kept between polls would gather one name after another.
  const auto owned = [&] {
    QDBusMessage owner = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    return CallAndWait(client_, owner << name).arguments().value(0).toBool();
  };
  // The program needs a moment to start and claim its name, so the question is repeated while
  // events go on being processed.
  EXPECT_TRUE(ProcessEventsUntil(owned));
  EXPECT_EQ(
      ReadProperty(client_, name, kMprisPath, kMprisRoot, QStringLiteral("Identity")).toString(),
      QStringLiteral("Ondolin"));

  QDBusMessage quit =
      QDBusMessage::createMethodCall(name, kMprisPath, kMprisRoot, QStringLiteral("Quit"));
  CallAndWait(client_, quit);
  // Waits by processing events, which keeps the window under test and the fakes on the buses
  // answering while the program shuts down.
  EXPECT_TRUE(ProcessEventsUntil([&] { return program.state() == QProcess::NotRunning; }));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0);
  // The name has to be free again once the process has ended.
  EXPECT_FALSE(owned());
  // Makes sure that no process is left over when one of the checks above has failed.
  if (program.state() != QProcess::NotRunning) program.kill();
  program.waitForFinished();
}

}  // namespace
