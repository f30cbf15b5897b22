// The window's place where the desktop offers it no more than the system's own
// sleep lock (a build without D-Bus: Windows).
#pragma once

#include "app/sleep_watch.h"
#include "app/window_listener.h"

namespace app {

class SleepLockPlace : public WindowListener {
 public:
  // Listens to window from now until it is destroyed, which must happen first, and
  // tells hold what SleepWatch tells.
  SleepLockPlace(WindowCommands& window, SleepWatch::Hold hold);
  ~SleepLockPlace() override;
  SleepLockPlace(const SleepLockPlace&) = delete;
  SleepLockPlace& operator=(const SleepLockPlace&) = delete;

  void PlaybackChanged() override;
  void RecordingsChanged(bool underWay) override;
  void RecordingEnded(playback::RecordingEnd, const std::string&) override {}

 private:
  WindowCommands& window_;
  SleepWatch watch_;
};

// Holds the platform's SleepLock while the reason is not empty. Told on the window's
// thread, which holds the lock (it lives as long as the window).
SleepWatch::Hold HoldSystemSleepLock();

}  // namespace app
