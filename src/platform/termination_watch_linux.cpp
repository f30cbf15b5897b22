/*
 * Notes a termination signal in an atomic that Received reads. The note and the installed handlers
 * are shared by the whole process, so watches must not overlap.
 */
#include <atomic>
#include <optional>

#include "platform/termination_signals_linux.h"
#include "platform/termination_watch.h"

namespace platform {

namespace {

std::atomic<int> received{0};
static_assert(std::atomic<int>::is_always_lock_free);
std::optional<TerminationSignalsHandled> handled;

void Note(int signal) { received = signal; }

}  // namespace

TerminationWatch::TerminationWatch() {
  // Cleared before the handlers go in, so that a signal arriving right after them is kept.
  received = 0;
  handled.emplace(Note);
}

TerminationWatch::~TerminationWatch() { handled.reset(); }

int TerminationWatch::Received() const { return received; }

}  // namespace platform
