/*
 * Does nothing on construction or destruction, so a lock holds nothing here.
 */
#include "platform/sleep_lock.h"

namespace platform {

SleepLock::SleepLock() = default;
SleepLock::~SleepLock() = default;

}  // namespace platform
