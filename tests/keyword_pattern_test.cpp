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

}  // namespace
