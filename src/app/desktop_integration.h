// The window's place on the desktop: the media controls (MPRIS 2 on the session
// bus), the sleep inhibitor (logind on the system bus) and the notification of a
// recording's end. Each part exists only when its bus does.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <memory>
#include <optional>

#include "app/desktop_place.h"
#include "app/recording_notifier.h"
#include "app/sleep_inhibitor.h"
#include "app/sleep_watch.h"

namespace app {

class MprisPlayer;

struct DesktopBuses {
  std::optional<QDBusConnection> session;
  std::optional<QDBusConnection> system;
};

// The user's session bus and the system bus, each when the program can connect to it.
DesktopBuses ConnectDesktopBuses();

class DesktopIntegration : public WindowListener {
 public:
  static constexpr const char* kMprisPath = "/org/mpris/MediaPlayer2";
  static constexpr const char* kMprisName = "org.mpris.MediaPlayer2.ondolin";

  // Listens to window from now until it is destroyed, which must happen first.
  DesktopIntegration(WindowCommands& window, const DesktopBuses& buses);
  ~DesktopIntegration() override;
  DesktopIntegration(const DesktopIntegration&) = delete;
  DesktopIntegration& operator=(const DesktopIntegration&) = delete;

  // The name the media controls own on the session bus; empty without them.
  const QString& MprisName() const { return mprisName_; }

  void PlaybackChanged() override;
  void RecordingsChanged(bool underWay) override;
  void RecordingEnded(playback::RecordingEnd end, const std::string& fileName) override;

 private:
  void StartMpris(QDBusConnection bus);

  WindowCommands& window_;
  std::optional<QDBusConnection> session_;
  std::unique_ptr<QObject> mprisObject_;  // carries the two MPRIS interfaces
  MprisPlayer* mprisPlayer_ = nullptr;    // owned by mprisObject_
  QString mprisName_;
  std::optional<SleepInhibitor> inhibitor_;
  std::optional<SleepWatch> sleepWatch_;  // tells inhibitor_
  std::optional<RecordingNotifier> notifier_;
};

}  // namespace app
