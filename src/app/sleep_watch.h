// When the window keeps the machine from sleeping, and why: while its VLC episode
// plays with the countdown running, or recordings started from it are under way.
// The one rule behind each lock the window takes: logind's over D-Bus, or the
// system's own where there is no D-Bus.
#pragma once

#include <functional>
#include <string>

#include "app/window_commands.h"

namespace app {

class SleepWatch {
 public:
  // Told at each change the window reports the reason the lock should carry now,
  // empty when it should be let go; told again when the reason stays the same.
  using Hold = std::function<void(const std::string& reason)>;

  SleepWatch(const WindowCommands& window, Hold hold);

  void PlaybackChanged();
  void RecordingsChanged(bool underWay);

 private:
  void Tell();

  const WindowCommands& window_;
  Hold hold_;
  bool recording_ = false;
};

}  // namespace app
