// Cutting text at a separator character.
#pragma once

#include <string_view>
#include <vector>

namespace text {

// The pieces between the separators, empty ones included: n separators give n + 1
// pieces. The pieces point into text.
inline std::vector<std::string_view> SplitAt(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  size_t start = 0;
  for (size_t end = text.find(separator); end != std::string_view::npos;
       end = text.find(separator, start)) {
    pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  pieces.push_back(text.substr(start));
  return pieces;
}

}  // namespace text
