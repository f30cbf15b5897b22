// Requests to end this process held back while the process itself finishes a piece
// of work: the requests RunProgramReadingOutput passes on to a program (SIGTERM,
// SIGHUP and SIGINT on Linux, the console's control events on Windows) are noted
// instead, for the work to ask after and end as it was told.
#pragma once

namespace platform {

class TerminationWatch {
 public:
  TerminationWatch();
  ~TerminationWatch();
  TerminationWatch(const TerminationWatch&) = delete;
  TerminationWatch& operator=(const TerminationWatch&) = delete;

  // The request that came in since construction, as the signal that stands for it
  // on Linux; 0 for none.
  int Received() const;
};

}  // namespace platform
