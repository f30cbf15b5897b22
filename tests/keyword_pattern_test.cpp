#include "catalogue/keyword_pattern.h"

#include <gtest/gtest.h>

namespace {

using catalogue::KeywordError;
using catalogue::KeywordPattern;

TEST(KeywordPatternTest, MatchesANonEmptyStretchAnywhereCaseSensitively) {
  struct Case {
    const char* pattern;
    const char* title;
    bool matches;
  };
  const Case cases[] = {
      {"abc", "xxabcxx", true},
      {"abc", "xxABCxx", false},
      {"a.c", "a-c", true},
      {"a.c", "ac", false},
      {"^", "anything", false},  // an empty match does not count
      {"^", "", false},
      {"x*", "abc", false},
      {"x*", "axc", true},
      {"ジャズ", "午後のジャズアワー", true},
      {"^午後", "午後のジャズ", true},
      {"^ジャズ", "午後のジャズ", false},
      {"アワー$", "午後のジャズアワー", true},
      {"の.ャ", "午後のジャズ", true},  // the dot is one character, not one byte
  };
  for (const Case& c : cases) {
    KeywordPattern pattern(c.pattern);
    EXPECT_EQ(pattern.Matches(c.title), c.matches) << c.pattern << " on " << c.title;
    EXPECT_EQ(pattern.MatchesValidUtf8(c.title), c.matches) << c.pattern << " on " << c.title;
  }
}

TEST(KeywordPatternTest, ReportsAnEmptyOrBadPatternAtTheFirstTitle) {
  struct Case {
    const char* pattern;
    const char* message;
  };
  const Case cases[] = {
      {"", "RegEx に正規表現を指定する必要があります"},
      {"ab(c", "オフセット 4 で正規表現にエラーがあります: missing closing parenthesis"},
      {"*a",
       "オフセット 0 で正規表現にエラーがあります: quantifier does not follow a repeatable item"},
  };
  for (const Case& c : cases) {
    KeywordPattern pattern(c.pattern);  // nothing is compiled before a title is tested
    try {
      pattern.Matches("title");
      ADD_FAILURE() << "no error for " << c.pattern;
    } catch (const KeywordError& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
  }
}

TEST(KeywordPatternTest, StopsARunawayMatchWithAnError) {
  KeywordPattern pattern("(a+)+$");
  EXPECT_THROW(pattern.Matches(std::string(40, 'a') + "b"), KeywordError);
}

// A title from outside may hold bytes that are not UTF-8; the error names it with
// replacement characters, so that the message is UTF-8 like every text of the core.
TEST(KeywordPatternTest, NamesATitleThatIsNotUtf8WithReplacementCharacters) {
  KeywordPattern pattern("Lab$");
  try {
    pattern.Matches("Tokyo \x92usic Lab");
    ADD_FAILURE() << "no error for a title that is not UTF-8";
  } catch (const KeywordError& error) {
    EXPECT_STREQ(error.what(),
                 "The keyword could not be matched against \"Tokyo \xEF\xBF\xBD"
                 "usic Lab\": UTF-8 error: isolated byte with 0x80 bit set");
  }
}

}  // namespace
