// Replaces a benchmark's forked child with command (its program first); a program
// that cannot be started ends the child with 127, as a shell would.
#pragma once

#include <unistd.h>

#include <string>
#include <vector>

[[noreturn]] inline void ExecCommand(const std::vector<std::string>& command) {
  std::vector<char*> arguments;
  for (const std::string& argument : command)
    arguments.push_back(const_cast<char*>(argument.c_str()));
  arguments.push_back(nullptr);
  execv(arguments[0], arguments.data());
  _exit(127);
}
