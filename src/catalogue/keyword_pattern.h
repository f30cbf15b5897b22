// The search keyword: a PCRE2 regular expression in UTF mode that accepts any line
// break as a newline. A title matches when the pattern finds a non-empty match
// anywhere in it.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace catalogue {

class KeywordError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class KeywordPattern {
 public:
  explicit KeywordPattern(std::string pattern);
  ~KeywordPattern();
  KeywordPattern(KeywordPattern&&) noexcept;
  KeywordPattern& operator=(KeywordPattern&&) noexcept;

  const std::string& Pattern() const { return pattern_; }

  // Compiles the pattern at the first call, so that an empty or malformed keyword
  // is reported only once there is a title to test. Throws KeywordError.
  bool Matches(std::string_view title) { return Match(title, 0); }
  // The same for a title known to be valid UTF-8, as every text the document cursor
  // hands out is: PCRE2 then skips its own check of the title.
  bool MatchesValidUtf8(std::string_view title);

 private:
  void Compile();
  bool Match(std::string_view title, uint32_t options);

  std::string pattern_;
  struct Compiled;
  std::unique_ptr<Compiled> compiled_;
};

}  // namespace catalogue
