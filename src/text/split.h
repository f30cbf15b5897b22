// Splitting text at a separator, as std::views::split does, which clang 14 cannot
// compile over libstdc++ 12's ranges (the fuzz build uses clang).
#pragma once

#include <string_view>
#include <vector>

// The parts of text between separators, empty ones included ("a..b." gives a, "",
// b and ""); none for empty text.
inline std::vector<std::string_view> SplitAt(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  if (text.empty()) return parts;
  size_t start = 0;
  for (size_t end = text.find(separator); end != std::string_view::npos;
       end = text.find(separator, start)) {
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  parts.push_back(text.substr(start));
  return parts;
}
