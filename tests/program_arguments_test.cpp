/*
 * Checks how a list of arguments becomes one Windows parameter text, how a title becomes a
 * recording's file name, and how both are used to start ffmpeg and ffplay. SplitLikeWindows is a
 * separate reading of the quoting rules: a joined text is compared with the expected one and then
 * split again, so a wrong quote shows up as a changed argument. A program start carries its
 * arguments both as a list and as text, and the tests demand that the two agree.
 */
#include "playback/program_arguments.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/code_page.h"
#include "support/case_name.h"

namespace {

using playback::JoinArguments;
using playback::RecordingFileName;

// A file name in the working folder, as the recording's output argument.
std::string InWorkingFolder(const std::string& name) {
  // The braces make a string of these two characters; with parentheses the first would be taken as
  // a repeat count.
  return std::string{'.', platform::PathSeparator()} + name;
}

// Splits a parameter text the way Windows programs do (CommandLineToArgvW and the C
// run time): blanks and tabs separate arguments outside quotes; 2n backslashes
// before a quote give n backslashes and the quote opens or closes quoting; 2n+1
// give n backslashes and a literal quote; "" inside quotes is a literal quote;
// other backslashes are literal.
std::vector<std::string> SplitLikeWindows(const std::string& text) {
  std::vector<std::string> arguments;
  std::string current;
  // Tells an empty argument from none: "" sets this without adding a character, so an empty string
  // is still stored, while several blanks in a row store nothing.
  bool inArgument = false;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if ((c == ' ' || c == '\t') && !quoted) {
      if (inArgument) arguments.push_back(current);
      current.clear();
      inArgument = false;
      continue;
    }
    inArgument = true;
    if (c == '\\') {
      // At the end of the text find_first_not_of gives npos, so min caps it at the size; the run
      // is then what is left.
      const size_t run = std::min(text.find_first_not_of('\\', i), text.size()) - i;
      i += run - 1;  // the last backslash of the run
      const bool beforeQuote = i + 1 < text.size() && text[i + 1] == '"';
      // Five backslashes before a quote give 5 / 2 = 2 backslashes, and the odd one makes the
      // quote literal. Without a quote behind them all five would stay.
      current.append(beforeQuote ? run / 2 : run, '\\');
      if (beforeQuote && run % 2 == 1) {
        current += '"';
        // Steps over the literal quote, which would otherwise be read again as one that opens or
        // closes quoting.
        ++i;
      }
      continue;
    }
    if (c == '"') {
      // Only inside quotes is a pair a literal quote, and quoting goes on after it. Outside, the
      // first opens and the second closes.
      if (quoted && i + 1 < text.size() && text[i + 1] == '"') {
        current += '"';
        ++i;
      } else {
        quoted = !quoted;
      }
      continue;
    }
    current += c;
  }
  // The last argument has no blank behind it to store it in the loop.
  if (inArgument) arguments.push_back(current);
  return arguments;
}

struct JoinCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string text;
};

class JoinArgumentsTest : public testing::TestWithParam<JoinCase> {};

TEST_P(JoinArgumentsTest, WindowsSplitsTheTextBackIntoTheArguments) {
  const std::string joined = JoinArguments(GetParam().arguments);
  EXPECT_EQ(joined, GetParam().text);
  EXPECT_EQ(SplitLikeWindows(joined), GetParam().arguments);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JoinArgumentsTest,
    testing::Values(JoinCase{"no_arguments", {}, ""}, JoinCase{"plain", {"-loglevel"}, "-loglevel"},
                    JoinCase{"empty", {""}, R"("")"}, JoinCase{"blank", {"a b"}, R"("a b")"},
                    JoinCase{"tab", {"a\tb"}, "\"a\tb\""},
                    JoinCase{"line_feed", {"a\nb"}, "\"a\nb\""},
                    JoinCase{"vertical_tab", {"a\vb"}, "\"a\vb\""},
                    JoinCase{"quote", {R"(say "hi")"}, R"("say \"hi\"")"},
                    JoinCase{"only_quotes", {R"("")"}, R"("\"\"")"},
                    // Backslashes are doubled only where a quote follows them.
                    JoinCase{"backslashes_before_a_quote", {R"(a\\"b)"}, R"("a\\\\\"b")"},
                    JoinCase{
                        "backslash_at_the_end_quoted", {R"(C:\My Music\)"}, R"("C:\My Music\\")"},
                    JoinCase{"backslash_run_at_the_end_quoted", {R"(a b\\)"}, R"("a b\\\\")"},
                    JoinCase{"backslashes_inside_quotes_kept", {R"(a b\\c)"}, R"("a b\\c")"},
                    JoinCase{"backslash_at_the_end_plain", {R"(C:\dir\)"}, R"(C:\dir\)"},
                    JoinCase{"japanese", {"星空カフェ 第1回"}, R"("星空カフェ 第1回")"},
                    JoinCase{"several",
                             {"-i", R"(http://h/a b"c.m3u8)", "", "-y"},
                             R"(-i "http://h/a b\"c.m3u8" "" -y)"}),
    CaseName());

struct FileNameCase {
  const char* name;
  std::string title;
  std::string file;  // after the current-folder prefix
};

class RecordingFileNameTest : public testing::TestWithParam<FileNameCase> {};

TEST_P(RecordingFileNameTest, RemovesWhatWindowsForbidsAndLandsInTheWorkingFolder) {
  EXPECT_EQ(RecordingFileName(GetParam().title), InWorkingFolder(GetParam().file));
}

// Forbidden signs are dropped and nothing takes their place, so "Jazz: why? now" keeps its single
// blanks. The control character row gives its length of 8 because the text contains a NUL, which
// would end it early. The full-width colon is not the forbidden one and stays. A leading hyphen
// may stay, since the folder prefix keeps the name from being read as an option.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordingFileNameTest,
    testing::Values(
        FileNameCase{"plain", "Morning Jazz", "Morning Jazz.m4a"},
        FileNameCase{"colon_and_question_mark", "Jazz: why? now", "Jazz why now.m4a"},
        FileNameCase{"every_forbidden_sign", R"(a<b>c:d"e/f\g|h?i*j)", "abcdefghij.m4a"},
        FileNameCase{"control_characters", std::string("a\0b\x01\t\n\r\x1f", 8) + "c", "abc.m4a"},
        FileNameCase{"delete_and_signs_kept", "a\x7f#%&'.~!", "a\x7f#%&'.~!.m4a"},
        FileNameCase{"empty_title", "", ".m4a"},
        FileNameCase{"empty_after_cleaning", R"(<>:"/\|?*)", ".m4a"},
        FileNameCase{"leading_hyphen", "-y -i x", "-y -i x.m4a"},
        FileNameCase{"japanese", "星空カフェ 第1回：夜?", "星空カフェ 第1回：夜.m4a"}),
    CaseName());

TEST(ProgramStartTest, ARecordingRunsFfmpegHiddenWithItsArgumentsInOrder) {
  const auto start = playback::RecordingStart("/opt/ff/ffmpeg", R"(http://h/a b"c.m3u8)", "T: 1");
  EXPECT_EQ(start.program, "/opt/ff/ffmpeg");
  EXPECT_EQ(start.arguments, SplitLikeWindows(start.parameterText));
  // The title "T: 1" loses its colon but keeps its blank, so the output argument is quoted. With
  // -y ffmpeg overwrites an existing file without asking, a question nobody could answer in a
  // hidden window.
  EXPECT_EQ(start.parameterText,
            R"(-y -http_seekable 0 -i "http://h/a b\"c.m3u8" -loglevel quiet -vn -bsf )"
            R"(aac_adtstoasc -acodec copy ")" +
                InWorkingFolder("T 1.m4a") + '"');
  EXPECT_TRUE(start.hidden);
}

TEST(ProgramStartTest, FfplayGetsThePrefixAndOneAddressInItsOwnWindow) {
  const auto start =
      playback::PlayerStart("/opt/ff/ffplay", "-loglevel quiet ", R"(http://h/a b"c.m3u8)");
  EXPECT_EQ(start.program, "/opt/ff/ffplay");
  // The prefix is split at its blanks, and the one at its end gives no empty argument. The address
  // stays a single argument in spite of its blank and quote.
  EXPECT_EQ(start.arguments,
            (std::vector<std::string>{"-loglevel", "quiet", R"(http://h/a b"c.m3u8)"}));
  EXPECT_EQ(start.parameterText, R"(-loglevel quiet "http://h/a b\"c.m3u8")");
  EXPECT_EQ(SplitLikeWindows(start.parameterText), start.arguments);
  EXPECT_FALSE(start.hidden);
}

}  // namespace
