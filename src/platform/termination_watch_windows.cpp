#include <windows.h>

#include <atomic>
#include <csignal>

#include "platform/termination_watch.h"

namespace platform {

namespace {

std::atomic<int> received{0};

// The console's closing, the log-off and the shut-down end this process as soon as
// the handler returns; the work then ends with it, as a killed run would.
BOOL WINAPI Note(DWORD event) {
  received = event == CTRL_C_EVENT ? SIGINT : SIGTERM;
  return TRUE;
}

}  // namespace

TerminationWatch::TerminationWatch() {
  received = 0;
  SetConsoleCtrlHandler(Note, TRUE);
}

TerminationWatch::~TerminationWatch() { SetConsoleCtrlHandler(Note, FALSE); }

int TerminationWatch::Received() const { return received; }

}  // namespace platform
