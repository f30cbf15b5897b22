/*
 * Calls the condition on the caller's own thread about every ten milliseconds, timing the wait by
 * the steady clock.
 */
#include "support/poll_until.h"

#include <thread>

bool PollUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!condition()) {
    // Looked at only after the condition has failed, so even a zero deadline tries it once.
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}
