// A benchmark's forked children: one replaced with a command, and one waited for.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

// Replaces the child with command (its program first); a program that cannot be
// started ends the child with 127, as a shell would.

[[noreturn]] inline void ExecCommand(const std::vector<std::string>& command) {
  std::vector<char*> arguments;
  for (const std::string& argument : command)
    arguments.push_back(const_cast<char*>(argument.c_str()));
  arguments.push_back(nullptr);
  execv(arguments[0], arguments.data());
  _exit(127);
}

struct ChildEnd {
  double seconds = 0;  // since started
  double peakMiB = 0;  // the most its largest process held resident
  bool ok = false;     // it ended with status 0
};

inline ChildEnd AwaitChild(pid_t pid, std::chrono::steady_clock::time_point started) {
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(),
          static_cast<double>(usage.ru_maxrss) / 1024.0,
          WIFEXITED(status) && WEXITSTATUS(status) == 0};
}
