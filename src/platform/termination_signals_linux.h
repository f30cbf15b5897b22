// The signals that ask this process to end (SIGTERM, SIGHUP, SIGINT), handled by one
// function from construction to destruction, when the earlier handling comes back.
#pragma once

#include <signal.h>

#include <iterator>

namespace platform {

class TerminationSignalsHandled {
 public:
  explicit TerminationSignalsHandled(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &action, &earlier_[i]);
  }
  ~TerminationSignalsHandled() {
    for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &earlier_[i], nullptr);
  }
  TerminationSignalsHandled(const TerminationSignalsHandled&) = delete;
  TerminationSignalsHandled& operator=(const TerminationSignalsHandled&) = delete;

 private:
  static constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};
  struct sigaction earlier_[std::size(kSignals)];
};

}  // namespace platform
