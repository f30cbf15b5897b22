#include <windows.h>

#include "platform/sleep_lock.h"

namespace platform {

// The system stays awake; the display may still turn off.
SleepLock::SleepLock() { SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED); }

SleepLock::~SleepLock() { SetThreadExecutionState(ES_CONTINUOUS); }

}  // namespace platform
