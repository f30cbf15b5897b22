// Starting programs, waiting for them, and asking after processes.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Every start inherits the working folder; standard input never reaches the program.
struct ProgramStart {
  std::string program;                 // full path, UTF-8, without the file ending
  std::vector<std::string> arguments;  // the argument list, each value one argument
  std::string parameterText;           // the same list joined into one text (Windows hands
                                       // the program this text, other systems the list)
  bool hidden = false;                 // hidden: no window, the program's output discarded, and the
                                       // program out of reach of the terminal's interrupt
};
using ProcessHandle = long long;

// The file name ending of programs ("" or ".exe").
std::string_view ProgramFileEnding();

// None when the program cannot be run (missing, not executable, refused).
std::optional<ProcessHandle> StartProgram(const ProgramStart& start);
// Waits without a time limit for the program's end, gives the handle back and returns
// its exit code (on Linux 128 plus the signal's number for one that a signal ended;
// 0 where the system gave no process to wait for).
int WaitForProgram(ProcessHandle process);

// The folder that holds the running program's executable file. Throws
// std::system_error when the system does not tell.
std::filesystem::path RunningProgramFolder();

// Processes by their system-wide number.
using ProcessId = long long;
ProcessId CurrentProcessId();
// Whether a process with that number runs now (one that ended but has not been
// waited for counts as gone only once its parent has waited for it).
bool ProcessLives(ProcessId process);

}  // namespace platform
