// Keeps the machine from going to sleep while a SleepLock lives.
#pragma once

namespace platform {

// On Windows the calling thread's execution state (SetThreadExecutionState), which
// holds only while that thread lives: make and end a lock on one thread that
// outlives it. On Linux nothing: there the lock is logind's, which the window asks
// for over D-Bus and the recorder's systemd unit takes with systemd-inhibit.
class SleepLock {
 public:
  SleepLock();
  ~SleepLock();
  SleepLock(const SleepLock&) = delete;
  SleepLock& operator=(const SleepLock&) = delete;
};

}  // namespace platform
