#pragma once

#include <chrono>
#include <thread>

// Waits until done() holds, looking every few milliseconds, for at most timeout:
// for an event in another process, which sends no word when it happens. False
// when the time ran out first.
template <typename Done>
bool WaitFor(std::chrono::milliseconds timeout, Done done) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}
