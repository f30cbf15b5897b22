#include "documents/broadcast_duration.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/case_name.h"

namespace {

using documents::ParseBroadcastSeconds;

struct DurationCase {
  const char* name;
  const char* identifier;
  int32_t seconds;  // -1: a conversion error
};

class BroadcastDurationTest : public testing::TestWithParam<DurationCase> {};

TEST_P(BroadcastDurationTest, ReadsTheLengthBetweenTheTwoTimes) {
  const DurationCase& c = GetParam();
  if (c.seconds < 0) {
    EXPECT_THROW(ParseBroadcastSeconds(c.identifier), documents::DateTimeConversionError);
  } else {
    EXPECT_EQ(ParseBroadcastSeconds(c.identifier), c.seconds);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BroadcastDurationTest,
    testing::Values(
        DurationCase{"worked_example", "X;2025-07-20T10:00:00+09:00_2025-07-20T10:50:00+09:00",
                     3000},
        DurationCase{"times_exchanged", "X;2025-07-20T10:50:00+09:00_2025-07-20T10:00:00+09:00",
                     3000},
        // 2024 is tried before 2030, wherever the two stand.
        DurationCase{"earlier_year_wins",
                     "a;2030-01-01;2024-07-20T10:00:00+09:00_2024-07-20T10:30:00+09:00", 1800},
        DurationCase{"only_2021", "X;2021-07-20T10:00:00+09:00_2021-07-20T10:50:00+09:00", 1},
        DurationCase{"only_2032", "X;2032-07-20T10:00:00+09:00_2032-07-20T10:50:00+09:00", 1},
        DurationCase{"no_semicolon", "2025-07-20T10:00:00+09:00_2025-07-20T10:50:00+09:00", 1},
        DurationCase{"empty", "", 1},
        DurationCase{"different_offsets", "X;2025-07-20T10:00:00+09:00_2025-07-20T01:50:00+00:00",
                     3000},
        DurationCase{"zulu_and_no_zone", "X;2025-07-20T01:00:00Z_2025-07-20T01:50:00", 3000},
        DurationCase{"fraction_dropped",
                     "X;2025-07-20T10:00:00.900+09:00_2025-07-20T10:00:02.100+09:00", 1},
        // Lengths past the 32-bit range stop at its end instead of turning negative.
        DurationCase{"largest_that_fits", "X;2025-01-01T00:00:00Z_1956-12-13T20:45:53Z",
                     2147483647},
        DurationCase{"one_past_the_largest", "X;2025-01-01T00:00:00Z_1956-12-13T20:45:52Z",
                     2147483647},
        DurationCase{"a_century", "X;2025-01-01T00:00:00Z_2125-01-01T00:00:00Z", 2147483647},
        DurationCase{"widest_dates", "X;2025-01-01T00:00:00Z_9999-12-31T23:59:59Z", 2147483647},
        DurationCase{"japanese_before_marker",
                     "[radio]vod;番組;2025-07-20T10:00:00+09:00_2025-07-20T10:15:00+09:00", 900},
        // No "_": the end time is the whole text, which holds the ";".
        DurationCase{"no_separator", "X;2025-07-20T10:00:00+09:00", -1},
        DurationCase{"separator_before_marker", "a_b;2025-07-20T10:00:00+09:00", -1},
        // The start time is cut to the end time's length and runs into the "_".
        DurationCase{"end_longer_than_start", "X;2025-07-20T10:00:00Z_2025-07-20T10:50:00+09:00",
                     -1},
        DurationCase{"not_a_date", "X;2025-13-45T10:00:00+09:00_2025-13-45T11:00:00+09:00", -1},
        DurationCase{"trailing_text", "X;2025-07-20T10:00:00+09:00x_2025-07-20T10:50:00+09:00x",
                     -1}),
    CaseName());

// The start is cut to the end's length counted in UTF-16 units, so a Japanese
// letter inside that length takes one unit, not its three UTF-8 bytes.
// The date of the start as the identifier writes it: 08:30 at +09:00 is still the
// 1st, although it is the 30th of April in UTC; the instant is the same start's.
TEST(BroadcastDurationTest, ReadsTheStartDateInTheIdentifiersOwnOffset) {
  const struct {
    const char* identifier;
    std::optional<std::string> date;
    std::optional<int64_t> start;  // milliseconds since 1970 in UTC
  } cases[] = {
      {"x;2025-05-01T08:30:00+09:00_2025-05-01T09:00:00+09:00", "2025-05-01", 1746055800000},
      {"[radio]vod;夜;DE25-01;2025-12-31T23:30:00-05:00_2026-01-01T00:30:00-05:00", "2025-12-31",
       1767241800000},
      {"x;2025-05-01T08:30:00Z_2025-05-01T09:00:00Z", "2025-05-01", 1746088200000},
      {"x;2025-02-30T08:30:00+09:00_2025-02-30T09:00:00+09:00", std::nullopt, std::nullopt},
      {"x;2025-05-01_2025-05-01", std::nullopt, std::nullopt},
      {"x;id", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(documents::ParseBroadcastStartDate(c.identifier), c.date) << c.identifier;
    EXPECT_EQ(documents::ParseBroadcastStart(c.identifier), c.start) << c.identifier;
  }
}

TEST(BroadcastDurationTest, CutsTheStartInUtf16Units) {
  try {
    ParseBroadcastSeconds("X;2025-07-20T10:00:00+09番_2025-07-20T10:15:00+09:00");
    ADD_FAILURE() << "no conversion error";
  } catch (const documents::DateTimeConversionError& error) {
    EXPECT_STREQ(error.what(),
                 "'2025-07-20T10:00:00+09番_2' is not a valid ISO 8601 date and time");
  }
}

// Across a daylight-saving change the length is the true distance between the two
// instants, not the difference of the two local wall-clock times.
TEST(BroadcastDurationTest, SpansADaylightSavingChangeAtItsTrueLength) {
  const char* previous = std::getenv("TZ");
  const std::string saved = previous != nullptr ? previous : "";
  setenv("TZ", "Europe/Berlin", 1);
  tzset();
  // 00:30 to 03:30 UTC on 2025-03-30: clocks in Berlin jump from 02:00 to 03:00.
  const int32_t seconds = ParseBroadcastSeconds("X;2025-03-30T00:30:00Z_2025-03-30T03:30:00Z");
  if (previous != nullptr) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
  EXPECT_EQ(seconds, 3 * 3600);
}

}  // namespace
