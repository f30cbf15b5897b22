// The keyword: a pattern and a title from the input, split at its first NUL byte
// (a keyword line never holds one). Without one, the whole input is tried as the
// pattern against itself.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "catalogue/keyword_pattern.h"
#include "fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\0');
  const std::string_view pattern = input.substr(0, split);
  const std::string_view title = split == std::string_view::npos ? input : input.substr(split + 1);
  catalogue::KeywordPattern keyword{std::string(pattern)};
  try {
    keyword.Matches(title);
    keyword.Matches(title);  // the second call uses the compiled pattern
  } catch (const catalogue::KeywordError& error) {
    RequireUtf8(error.what(), "A keyword error");
  }
  return 0;
}
