// The media controls (MPRIS 2) against a fake window: what a client's call and
// property write become as window commands, and what the window's state reads as.
#include <gtest/gtest.h>

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <cmath>

#include "app/desktop_integration.h"
#include "app/window_commands.h"
#include "support/case_name.h"
#include "support/mpris_names.h"
#include "support/private_bus.h"

namespace {

// Ends in 2, the number that FakeWindow's episode starts with, so this is the path of the current
// track. A SetPosition that names it is carried out; one that names the path ending in 1 is
// ignored.
const QString kTrack = QStringLiteral("/org/ondolin/Ondolin/Track/2");

// A window that notes each command and answers from fields the test sets.
class FakeWindow : public app::WindowCommands {
 public:
  void SetListener(app::WindowListener* listener) override { listener_ = listener; }
  app::VlcStatus PlaybackStatus() const override { return status; }
  const app::VlcEpisode& LatestEpisode() const override { return episode; }
  // Derived from status, so a test that sets status changes both answers together and they cannot
  // contradict each other.
  bool CountdownRuns() const override { return status == app::VlcStatus::kPlaying; }
  std::optional<int64_t> PlaybackPosition() const override { return position; }
  bool CanSeek() const override { return seekable; }
  int Volume() const override { return volume; }
  void PlayPause() override { commands.push_back("PlayPause"); }
  void Stop() override { commands.push_back("Stop"); }
  // Notes the command even when it then refuses, so a test can tell a refused seek from one that
  // was never asked for. A seek that is carried out answers with its target as the position
  // reached.
  std::optional<int64_t> Seek(int64_t milliseconds) override {
    commands.push_back("Seek " + std::to_string(milliseconds));
    return seekRefused ? std::nullopt : std::optional<int64_t>(milliseconds);
  }
  void SetVolume(int value) override { commands.push_back("SetVolume " + std::to_string(value)); }
  void RaiseWindow() override { commands.push_back("RaiseWindow"); }
  void CloseWindow() override { commands.push_back("CloseWindow"); }

  app::VlcStatus status = app::VlcStatus::kStopped;
  app::VlcEpisode episode{2, "回 1", QStringLiteral("番組"), "http://x/1.m3u8", 3000};
  // In milliseconds, while the bus counts in microseconds: these ten minutes read as 600'000'000
  // for a client.
  std::optional<int64_t> position = 600'000;
  bool seekable = true;
  bool seekRefused = false;
  // On the slider's scale of 0 to 100; a client reads it as 0.4.
  int volume = 40;
  std::vector<std::string> commands;
  app::WindowListener* listener_ = nullptr;
};

// One call from a client and what must come of it. An empty commands list means that the window
// must be left alone. The last two fields have defaults, so rows that do not seek can end after
// commands.
struct CommandCase {
  const char* name;
  app::VlcStatus status;
  const char* method;  // of the player interface, or "Raise" and "Quit" of the root
  // The types matter, since they decide the signature on the bus: a qlonglong travels as a 64-bit
  // integer and a QDBusObjectPath as an object path.
  QVariantList arguments;
  std::vector<std::string> commands;
  bool seekRefused = false;
  std::vector<qlonglong> seeked = {};  // the Seeked signals' positions
};

class MprisAdaptorTest : public testing::TestWithParam<CommandCase> {
 protected:
  // Runs after all members are initialised, so bus_ and window_ are ready when the integration
  // takes them. desktop_ is declared after both and is therefore destroyed before them.
  MprisAdaptorTest() { desktop_.emplace(window_, app::DesktopBuses{bus_.Connect(), {}}); }

  QDBusMessage Call(const QString& interface, const QString& method,
                    const QVariantList& arguments) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(kMprisService, kMprisPath, interface, method);
    call.setArguments(arguments);
    return CallAndWait(client_, call);
  }
  QVariant Property(const QString& name) {
    return ReadProperty(client_, kMprisService, kMprisPath, kMprisPlayer, name);
  }

  PrivateBus bus_;
  FakeWindow window_;
  std::optional<app::DesktopIntegration> desktop_;
  QDBusConnection client_ = bus_.Connect();
};

TEST_P(MprisAdaptorTest, TurnsEachCallIntoTheWindowsCommand) {
  const CommandCase& c = GetParam();
  window_.status = c.status;
  window_.seekRefused = c.seekRefused;
  // Subscribed before the call is made; a Seeked signal sent during the call would otherwise be
  // missed.
  SignalLog seeks(client_, kMprisPath, kMprisPlayer, QStringLiteral("Seeked"));
  const bool root = std::string(c.method) == "Raise" || std::string(c.method) == "Quit";
  const QDBusMessage reply =
      Call(root ? kMprisRoot : kMprisPlayer, QString::fromLatin1(c.method), c.arguments);
  // A call that changes nothing, such as Pause while paused, must still get a normal reply and not
  // an error.
  EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
  EXPECT_EQ(window_.commands, c.commands);
  Property(QStringLiteral("PlaybackStatus"));  // answered after any signal the call sent
  std::vector<qlonglong> seeked;
  for (const QDBusMessage& signal : seeks.messages)
    seeked.push_back(signal.arguments()[0].toLongLong());
  EXPECT_EQ(seeked, c.seeked);
}

using app::VlcStatus;
// kTrack has to stand above this line: both are built at run time, and within one file that
// happens in the order of definition.
const QVariant kTrackPath = QVariant::fromValue(QDBusObjectPath(kTrack));
const QVariant kOldTrackPath =
    QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/ondolin/Ondolin/Track/1")));

// Play and Pause reach the window as its toggle, and only when that brings the wanted state. Seek
// is relative: 30'000'000 microseconds are 30'000 ms, added to the fake's 600'000 they give "Seek
// 630000", and Seeked reports 630'000'000. SetPosition is absolute, so 1'500'000 becomes "Seek
// 1500" whatever the position was.
INSTANTIATE_TEST_SUITE_P(
    Calls, MprisAdaptorTest,
    testing::Values(
        CommandCase{
            "play_pause_while_playing", VlcStatus::kPlaying, "PlayPause", {}, {"PlayPause"}},
        CommandCase{"play_pause_while_stopped", VlcStatus::kStopped, "PlayPause", {}, {}},
        CommandCase{"play_while_paused", VlcStatus::kPaused, "Play", {}, {"PlayPause"}},
        CommandCase{"play_while_playing", VlcStatus::kPlaying, "Play", {}, {}},
        CommandCase{"pause_while_playing", VlcStatus::kPlaying, "Pause", {}, {"PlayPause"}},
        CommandCase{"pause_while_paused", VlcStatus::kPaused, "Pause", {}, {}},
        CommandCase{"stop_while_paused", VlcStatus::kPaused, "Stop", {}, {"Stop"}},
        CommandCase{"stop_while_stopped", VlcStatus::kStopped, "Stop", {}, {}},
        CommandCase{"seek_forward",
                    VlcStatus::kPlaying,
                    "Seek",
                    {qlonglong{30'000'000}},
                    {"Seek 630000"},
                    false,
                    {630'000'000}},
        CommandCase{"seek_refused_sends_no_signal",
                    VlcStatus::kPlaying,
                    "Seek",
                    {qlonglong{30'000'000}},
                    {"Seek 630000"},
                    true},
        CommandCase{"seek_while_stopped", VlcStatus::kStopped, "Seek", {qlonglong{1}}, {}},
        CommandCase{"set_position",
                    VlcStatus::kPaused,
                    "SetPosition",
                    {kTrackPath, qlonglong{1'500'000}},
                    {"Seek 1500"},
                    false,
                    {1'500'000}},
        CommandCase{"set_position_of_an_earlier_track",
                    VlcStatus::kPlaying,
                    "SetPosition",
                    {kOldTrackPath, qlonglong{1'500'000}},
                    {}},
        CommandCase{"raise", VlcStatus::kStopped, "Raise", {}, {"RaiseWindow"}},
        CommandCase{"quit", VlcStatus::kPlaying, "Quit", {}, {"CloseWindow"}}),
    CaseName());

// A client's volume of 0 to 1 becomes the slider's 0 to 100: 0.55 gives 55, 1.7 is held at 100 and
// -0.2 at 0. NaN has no place on the slider, so it gives no command at all.
TEST(MprisAdaptorVolumeTest, WritesTheSliderWithinItsRange) {
  struct Case {
    double volume;
    std::vector<std::string> commands;
  };
  const Case cases[] = {{0.55, {"SetVolume 55"}},
                        {1.7, {"SetVolume 100"}},
                        {-0.2, {"SetVolume 0"}},
                        {std::nan(""), {}}};
  PrivateBus bus;
  FakeWindow window;
  // Declared after the bus and the window it uses, so that it is destroyed before them.
  const app::DesktopIntegration desktop(window, app::DesktopBuses{bus.Connect(), {}});
  const QDBusConnection client = bus.Connect();
  EXPECT_EQ(ReadProperty(client, kMprisService, kMprisPath, kMprisPlayer, QStringLiteral("Volume"))
                .toDouble(),
            0.4);
  for (const Case& c : cases) {
    // One window serves all rows; without this a row would also see the commands of the rows
    // before it.
    window.commands.clear();
    QDBusMessage set = QDBusMessage::createMethodCall(kMprisService, kMprisPath, kDBusProperties,
                                                      QStringLiteral("Set"));
    // Set takes its value as a D-Bus variant, hence the QDBusVariant around the plain double.
    set << kMprisPlayer << QStringLiteral("Volume") << QVariant::fromValue(QDBusVariant(c.volume));
    // The NaN row expects a normal reply too: the value is dropped without an error.
    EXPECT_EQ(CallAndWait(client, set).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(window.commands, c.commands) << c.volume;
  }
}

// The fields change after the integration is built and no listener is told, so the expected values
// can only come from asking the window at each read.
TEST(MprisAdaptorStateTest, ReadsTheWindowsStateAsTheClientSeesIt) {
  PrivateBus bus;
  FakeWindow window;
  const app::DesktopIntegration desktop(window, app::DesktopBuses{bus.Connect(), {}});
  const QDBusConnection client = bus.Connect();
  const auto read = [&](const char* name) {
    return ReadProperty(client, kMprisService, kMprisPath, kMprisPlayer, QString::fromLatin1(name));
  };
  EXPECT_EQ(read("PlaybackStatus").toString(), QStringLiteral("Stopped"));
  // The fake still holds a position of 600'000 here; the stopped state must hide it, and seekable
  // likewise on the next line.
  EXPECT_EQ(read("Position").toLongLong(), 0);  // nothing plays
  EXPECT_FALSE(read("CanSeek").toBool());
  window.status = app::VlcStatus::kPaused;
  EXPECT_EQ(read("PlaybackStatus").toString(), QStringLiteral("Paused"));
  EXPECT_EQ(read("Position").toLongLong(), 600'000'000);
  EXPECT_TRUE(read("CanSeek").toBool());
  // Losing the ability to seek must not take away the ability to pause, which the last check
  // reads.
  window.seekable = false;
  EXPECT_FALSE(read("CanSeek").toBool());
  EXPECT_TRUE(read("CanPause").toBool());
}

}  // namespace
