/*
 * Registers as the window's listener and forwards its playback and recording changes to a
 * SleepWatch, whose reasons switch the system's sleep lock on and off.
 */
#include "app/sleep_lock_place.h"

#include <memory>
#include <optional>

#include "platform/sleep_lock.h"

namespace app {

SleepLockPlace::SleepLockPlace(WindowCommands& window, SleepWatch::Hold hold)
    : window_(window), watch_(window, std::move(hold)) {
  window_.SetListener(this);
}

SleepLockPlace::~SleepLockPlace() { window_.SetListener(nullptr); }

void SleepLockPlace::PlaybackChanged() { watch_.PlaybackChanged(); }

void SleepLockPlace::RecordingsChanged(bool underWay) { watch_.RecordingsChanged(underWay); }

SleepWatch::Hold HoldSystemSleepLock() {
  // Shared, so that copies of the returned function work on one lock; a changed reason leaves a
  // held lock as it is.
  auto lock = std::make_shared<std::optional<platform::SleepLock>>();
  return [lock](const std::string& reason) {
    if (reason.empty()) {
      lock->reset();
    } else if (!*lock) {
      lock->emplace();
    }
  };
}

}  // namespace app
