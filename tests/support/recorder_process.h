// ondolin-record (or another program) run as a process of its own, for the
// recorder's tests: on Linux in its own process group.
#pragma once

#include <QProcess>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

struct RunResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// The deadline of each wait on such a process.
inline constexpr int kRecorderDeadlineMs = 60'000;

// Starts program with arguments in workingFolder, with the test's environment and
// the variables given; the caller hands it to FinishProgram.
QProcess* StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                       const std::filesystem::path& workingFolder,
                       const std::map<std::string, std::string>& environment);

// Waits for process's end and deletes it; a process that outlives the deadline is
// killed with its group, and gives the exit code -1.
RunResult FinishProgram(QProcess* process);

// Ends the process at once, with no word to it. On Linux its whole process group
// goes with it; on Windows the process alone, and what it started only if it ends
// that itself (the recorder's job object ends its ffmpeg).
void KillWithItsGroup(QProcess& process);

// Readies a start so that KillWithItsGroup reaches what the process starts.
void KeepInItsOwnGroup(QProcess& process);
