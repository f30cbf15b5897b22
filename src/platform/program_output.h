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
  int signal = 0;               // the signal that ended it (never on Windows, where a
                                // program this call kills ends with exit code 1)
  bool silent = false;          // ended for writing nothing for silenceLimit
  std::string errorOutput;      // the last kErrorOutputLimit bytes of its standard error
  int passedOn = 0;             // a request to end the caller that it received and passed
                                // on, as the number of the signal that stands for it
};

// Runs a program hidden, with its standard output on a pipe: onOutput gets each
// piece of output as it arrives, until the program closes it; the end of its
// standard error is kept. A program that writes nothing for silenceLimit is ended.
// The program ends with the caller: a request to end the caller that arrives while
// the program runs is passed on to it, and it is killed when it has not ended two
// seconds later; it is killed when the caller dies.
// On Linux the requests are SIGTERM, SIGHUP and SIGINT, passed on as they came.
// On Windows they are the console's control events: Ctrl+C (SIGINT) and Ctrl+Break,
// the console's closing, the log-off and the shut-down (SIGTERM). The program runs
// in a process group of its own on the caller's console and is handed Ctrl+Break,
// which ffmpeg takes as SIGTERM; the caller holds back its own end on the closing,
// the log-off and the shut-down until the program has ended. The program and what
// it starts belong to a job that dies with the caller.
ProgramEnd RunProgramReadingOutput(const ProgramStart& start,
                                   const std::function<void(std::string_view)>& onOutput,
                                   std::optional<std::chrono::milliseconds> silenceLimit = {});

// Whether this process's standard output is a terminal, where progress may be
// redrawn in place.
bool StandardOutputIsTerminal();

}  // namespace platform
