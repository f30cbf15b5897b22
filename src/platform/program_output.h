// A program run for its output, which ends with the caller: what the recorder needs
// to run ffmpeg and ffprobe unattended.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/processes.h"

namespace platform {

inline constexpr size_t kErrorOutputLimit = 4096;

struct ProgramEnd {
  std::optional<int> exitCode;  // none when it could not be run or was ended by a signal
  int signal = 0;               // the signal that ended it
  bool silent = false;          // ended for writing nothing for silenceLimit
  std::string errorOutput;      // the last kErrorOutputLimit bytes of its standard error
  int passedOn = 0;             // a termination signal the caller received and passed on
};

// Runs a program hidden, with its standard output on a pipe: onOutput gets each
// piece of output as it arrives, until the program closes it; the end of its
// standard error is kept. A program that writes nothing for silenceLimit is ended.
// The program ends with the caller: a request to end the caller that arrives while
// the program runs (SIGTERM, SIGHUP and SIGINT on Linux) is passed on to it, and it
// is killed when it has not ended two seconds later; it is killed when the caller
// dies.
ProgramEnd RunProgramReadingOutput(const ProgramStart& start,
                                   const std::function<void(std::string_view)>& onOutput,
                                   std::optional<std::chrono::milliseconds> silenceLimit = {});

// Whether this process's standard output is a terminal, where progress may be
// redrawn in place.
bool StandardOutputIsTerminal();

}  // namespace platform
