#include "platform/command_line.h"

namespace platform {

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  return {argv, argv + argc};
}

void ShowUtf8OnConsole() {}  // the terminal reads what the locale says, UTF-8 here

}  // namespace platform
