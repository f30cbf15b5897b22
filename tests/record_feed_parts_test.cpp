// The feed's pure parts: the escaping of its texts and the form of its dates.
#include <gtest/gtest.h>

#include "record/feed.h"

namespace {

// Each row one case of what XML 1.0 and UTF-8 allow.
TEST(FeedTextTest, EscapesAndReplacesWhatXmlCannotHold) {
  const struct {
    const char* what;
    std::string text;
    std::string xml;
  } cases[] = {
      {"the five specials", "a&b<c>\"d\"'e'", "a&amp;b&lt;c&gt;&quot;d&quot;&apos;e&apos;"},
      {"an entity already written", "&amp;", "&amp;amp;"},
      {"tab and line breaks stay", "a\tb\nc\rd", "a\tb\nc\rd"},
      {"NUL and other C0 controls", std::string("a\0b\x1f", 4),
       "a\xEF\xBF\xBD"
       "b\xEF\xBF\xBD"},
      {"DEL and C1 controls are allowed", "\x7F\xC2\x85", "\x7F\xC2\x85"},
      {"U+FFFE and U+FFFF", "\xEF\xBF\xBE\xEF\xBF\xBF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"U+FFFD and U+10FFFF stay", "\xEF\xBF\xBD\xF4\x8F\xBF\xBF", "\xEF\xBF\xBD\xF4\x8F\xBF\xBF"},
      {"an encoded surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"a byte that starts nothing", "a\xC0z", "a\xEF\xBF\xBDz"},
      {"Japanese", "日本語の番組", "日本語の番組"},
  };
  for (const auto& c : cases) EXPECT_EQ(record::XmlText(c.text), c.xml) << c.what;
}

TEST(FeedTextTest, PercentEncodesAllButUnreservedBytes) {
  EXPECT_EQ(record::PercentEncoded("Az09-._~ /?#%&+:第"),
            "Az09-._~%20%2F%3F%23%25%26%2B%3A%E7%AC%AC");
}

// RSS dates in UTC with the weekday of the date, a four-digit year, and the time
// of day to the second (the milliseconds dropped, before 1970 too).
TEST(FeedTextTest, WritesRfc822DatesInUtc) {
  const struct {
    int64_t milliseconds;
    const char* date;
  } cases[] = {
      {0, "Thu, 01 Jan 1970 00:00:00 +0000"},
      {1746055800000, "Wed, 30 Apr 2025 23:30:00 +0000"},
      {1767241800999, "Thu, 01 Jan 2026 04:30:00 +0000"},
      {951782400000, "Tue, 29 Feb 2000 00:00:00 +0000"},
      {-1, "Wed, 31 Dec 1969 23:59:59 +0000"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(record::Rfc822Date(c.milliseconds), c.date) << c.milliseconds;
}

}  // namespace
