// A build without D-Bus (Windows) has no media controls or notifications: its place
// holds the system's sleep lock alone.
#include "app/desktop_place.h"
#include "app/sleep_lock_place.h"

namespace app {

DesktopPlace ConnectDesktop() {
  return [](WindowCommands& window) {
    return std::unique_ptr<WindowListener>(
        std::make_unique<SleepLockPlace>(window, HoldSystemSleepLock()));
  };
}

}  // namespace app
