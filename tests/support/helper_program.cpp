/*
 * Cuts the output into lines: bytes past one stay in unread_ for the next call, and an unfinished
 * last line is not returned.
 */
#include "support/helper_program.h"

std::optional<std::string> HelperProgram::ReadLine() {
  size_t end;
  while ((end = unread_.find('\n')) == std::string::npos) {
    char bytes[4096];
    const long long got = ReadOutput(bytes, sizeof bytes);
    if (got <= 0) return std::nullopt;
    unread_.append(bytes, static_cast<size_t>(got));
  }
  std::string line = unread_.substr(0, end);
  unread_.erase(0, end + 1);
  return line;
}
