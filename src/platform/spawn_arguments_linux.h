// Inside the Linux platform layer: what posix_spawn takes for a program start.
#pragma once

#include <string>
#include <vector>

#include "platform/processes.h"

namespace platform {

// The program's file and its argument vector (the file first, then the arguments,
// then a null), every text in the system's code page.
class SpawnArguments {
 public:
  explicit SpawnArguments(const ProgramStart& start);
  SpawnArguments(const SpawnArguments&) = delete;
  SpawnArguments& operator=(const SpawnArguments&) = delete;

  const char* Path() const { return texts_.front().c_str(); }
  char* const* Argv() const { return argv_.data(); }

 private:
  std::vector<std::string> texts_;
  std::vector<char*> argv_;  // points into texts_
};

}  // namespace platform
