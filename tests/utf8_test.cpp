// text::ValidUtf8 repairs bytes exactly as Qt's UTF-8 decoder (which the program used
// before, through a UTF-16 copy) does.
#include "text/utf8.h"

#include <gtest/gtest.h>

#include <random>

#include "app/qt_text.h"
#include "text/utf16.h"

namespace {

std::string ByQt(std::string_view bytes) { return app::FromUtf8(bytes).toUtf8().toStdString(); }

constexpr std::string_view kFffd = "\xEF\xBF\xBD";

std::string Repeat(std::string_view text, int count) {
  std::string repeated;
  for (int i = 0; i < count; ++i) repeated += text;
  return repeated;
}

TEST(ValidUtf8Test, RepairsEachKindOfFault) {
  const std::string r(kFffd);
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"ascii", "{\"a\":1}\r\n", "{\"a\":1}\r\n"},
      {"nul_kept", std::string("a\0b", 3), std::string("a\0b", 3)},
      {"two_three_four_bytes", "\xC3\xA9\xE3\x82\xB8\xF0\x9F\x8E\xB5",
       "\xC3\xA9\xE3\x82\xB8\xF0\x9F\x8E\xB5"},
      {"leading_byte_order_mark_dropped", "\xEF\xBB\xBFx\xEF\xBB\xBF", "x\xEF\xBB\xBF"},
      {"one_byte_order_mark_dropped", "\xEF\xBB\xBF\xEF\xBB\xBF", "\xEF\xBB\xBF"},
      {"stray_continuation", "a\x80z", "a" + r + "z"},
      {"cut_by_another_byte", "\xC3\x28", r + "("},
      {"cut_three_byte", "\xE3\x82(", r + r + "("},
      {"cut_at_the_end", "x\xE3\x82", "x" + r + r},
      {"overlong_two_bytes", "\xC0\xAF", r + r},
      {"overlong_three_bytes", "\xE0\x80\xAF", Repeat(kFffd, 3)},
      {"surrogate", "\xED\xA0\x80", Repeat(kFffd, 3)},
      {"above_10ffff", "\xF4\x90\x80\x80", Repeat(kFffd, 4)},
      {"never_a_lead_byte", "\xF5\xFE\xFF", Repeat(kFffd, 3)},
      {"largest_code_point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
      {"replacement_character_itself", r, r},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text::ValidUtf8(c.bytes), c.text) << c.name;
    EXPECT_EQ(ByQt(c.bytes), c.text) << c.name << " (Qt)";
  }
}

// Every sequence of up to four bytes drawn from the bytes where the rules change.
TEST(ValidUtf8Test, AgreesWithQtOnEveryShortSequence) {
  static constexpr char kEdges[] =
      "\x00\x41\x7F\x80\x8F\x90\x9F\xA0\xBF\xC0\xC1\xC2\xDF\xE0\xE1\xEC\xED\xEE\xEF\xF0\xF1"
      "\xF3\xF4\xF5\xFF";
  const std::string_view alphabet(kEdges, sizeof kEdges - 1);
  std::string bytes;
  const auto compareAll = [&](auto& self, size_t length) -> void {
    if (length == 0) {
      ASSERT_EQ(text::ValidUtf8(bytes), ByQt(bytes)) << testing::PrintToString(bytes);
      return;
    }
    for (const char c : alphabet) {
      bytes.push_back(c);
      self(self, length - 1);
      bytes.pop_back();
    }
  };
  for (size_t length = 1; length <= 4; ++length) compareAll(compareAll, length);
}

TEST(ValidUtf8Test, AgreesWithQtOnRandomText) {
  std::mt19937 random(20261215);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int round = 0; round < 2000; ++round) {
    std::string bytes(static_cast<size_t>(byte(random)), '\0');
    for (char& c : bytes)
      c = static_cast<char>(byte(random) < 128 ? byte(random) & 0x7F : byte(random));
    ASSERT_EQ(text::ValidUtf8(bytes), ByQt(bytes)) << testing::PrintToString(bytes);
  }
}

// UTF-16 both ways, against Qt's conversions, on every pair of units drawn from the
// edges of the surrogate ranges and of the UTF-8 lengths, and on the UTF-8 edges above.
// Text cut to a number of bytes never ends or starts inside a character.
TEST(Utf8CutTest, CutsOnlyBetweenCharacters) {
  const std::string text = "a\xC3\xA9\xE3\x81\x82\xF0\x9F\x8E\xB5z";  // a é あ 🎵 z
  const struct {
    size_t bytes;
    std::string leading, trailing;
  } cases[] = {
      {0, "", ""},
      {1, "a", "z"},
      {2, "a", "z"},                          // é and 🎵 not halved
      {3, "a\xC3\xA9", "z"},                  // 🎵 takes 4
      {5, "a\xC3\xA9", "\xF0\x9F\x8E\xB5z"},  // あ not halved
      {6, "a\xC3\xA9\xE3\x81\x82", "\xF0\x9F\x8E\xB5z"},
      {11, text, text},
      {50, text, text},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text::LeadingBytes(text, c.bytes), c.leading) << c.bytes;
    EXPECT_EQ(text::TrailingBytes(text, c.bytes), c.trailing) << c.bytes;
  }
  EXPECT_EQ(text::ShortenedInTheMiddle(text, 11), text);
  // 10 bytes: " … " takes 5, a third of the rest the start, the rest the end.
  EXPECT_EQ(text::ShortenedInTheMiddle(text, 10), "a \xE2\x80\xA6 z");
  EXPECT_EQ(text::ShortenedInTheMiddle(text, 4), "a\xC3\xA9");
}

TEST(Utf16Test, AgreesWithQtOnEveryPairOfEdgeUnits) {
  const char16_t edges[] = {0x0000, 0x0041, 0x007F, 0x0080, 0x07FF, 0x0800, 0xD7FF, 0xD800,
                            0xDBFF, 0xDC00, 0xDFFF, 0xE000, 0xFEFF, 0xFFFD, 0xFFFF};
  for (const char16_t first : edges) {
    for (const char16_t second : edges) {
      const std::u16string units{first, second};
      const QString qt = QString::fromUtf16(units.data(), 2);
      ASSERT_EQ(text::Utf8FromUtf16(units), qt.toUtf8().toStdString())
          << int(first) << " " << int(second);
    }
  }
  for (const std::string_view bytes :
       {"\xF0\x9F\x8E\xB5x", "\xEF\xBB\xBF\xE3\x82\xB8", "a\xC0\xAFz", "\xED\xA0\x80"}) {
    EXPECT_EQ(text::Utf16FromUtf8(bytes), app::FromUtf8(bytes).toStdU16String())
        << testing::PrintToString(bytes);
  }
}

}  // namespace
