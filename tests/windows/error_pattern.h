// What output_child writes on standard error: letters that never repeat within a
// short stretch, so that the end of a long run of them shows where it was cut.
#pragma once

#include <string>

inline std::string ErrorPattern(size_t count) {
  std::string pattern;
  for (size_t i = 0; i < count; ++i) pattern += static_cast<char>('a' + i % 23);
  return pattern;
}
