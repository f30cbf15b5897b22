#include <signal.h>

#include <atomic>
#include <iterator>

#include "platform/termination_watch.h"

namespace platform {

namespace {

constexpr int kWatchedSignals[] = {SIGTERM, SIGHUP, SIGINT};
std::atomic<int> received{0};
static_assert(std::atomic<int>::is_always_lock_free);
struct sigaction earlier[std::size(kWatchedSignals)];

void Note(int signal) { received = signal; }

}  // namespace

TerminationWatch::TerminationWatch() {
  received = 0;
  struct sigaction action {};
  action.sa_handler = Note;
  sigemptyset(&action.sa_mask);
  for (size_t i = 0; i < std::size(kWatchedSignals); ++i) {
    sigaction(kWatchedSignals[i], &action, &earlier[i]);
  }
}

TerminationWatch::~TerminationWatch() {
  for (size_t i = 0; i < std::size(kWatchedSignals); ++i) {
    sigaction(kWatchedSignals[i], &earlier[i], nullptr);
  }
}

int TerminationWatch::Received() const { return received; }

}  // namespace platform
