/*
 * Tries for the lock twice, first without waiting, so that the user is told why the run stands
 * still before the second try waits for it.
 */
#include "record/history_lock.h"

#include <optional>

namespace record {

platform::FileLock LockHistory(const std::filesystem::path& folder,
                               messages::MessageBoxes& messages) {
  const std::filesystem::path lockFile = folder / "history.lock";
  std::optional<platform::FileLock> lock = platform::FileLock::Take(lockFile, false);
  if (lock) return std::move(*lock);
  messages.ShowMessage("another ondolin-record run is recording; waiting for it to end");
  return std::move(*platform::FileLock::Take(lockFile, true));
}

}  // namespace record
