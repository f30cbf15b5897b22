#include "playback/countdown.h"

#include <gtest/gtest.h>

#include "support/case_name.h"

namespace {

using playback::FormatClock;
using playback::TickCountdown;

struct ClockCase {
  const char* name;
  int32_t seconds;
  const char* text;
};

class FormatClockTest : public testing::TestWithParam<ClockCase> {};

TEST_P(FormatClockTest, ShowsTheTimeWithTheSignOnEachPart) {
  EXPECT_EQ(FormatClock(GetParam().seconds), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Cases, FormatClockTest,
                         testing::Values(ClockCase{"minutes", 2999, "49:59"},
                                         // Minutes pad with a blank, seconds with a zero.
                                         ClockCase{"under_a_minute", 59, " 0:59"},
                                         ClockCase{"zero", 0, " 0:00"},
                                         // The minus sign counts toward the width.
                                         ClockCase{"minus_one", -1, " 0:-1"},
                                         ClockCase{"minus_61", -61, "-1:-1"},
                                         ClockCase{"last_short_form", 3599, "59:59"},
                                         ClockCase{"last_negative_short_form", -3599, "-59:-59"},
                                         // The long form pads minutes and seconds with blanks.
                                         ClockCase{"one_hour", 3600, " 1: 0: 0"},
                                         ClockCase{"hours_minutes_seconds", 5025, " 1:23:45"},
                                         ClockCase{"minus_one_hour", -3600, "-1: 0: 0"},
                                         ClockCase{"largest_16_bit", 32767, " 9: 6: 7"},
                                         ClockCase{"smallest_16_bit", -32768, "-9:-6:-8"},
                                         ClockCase{"beyond_16_bits", 39999, "11: 6:39"},
                                         ClockCase{"beyond_99_hours", 360000, "100: 0: 0"}),
                         CaseName());

struct TickCase {
  const char* name;
  const char* shown;  // the remaining seconds as the countdown shows them
  int32_t barMaximum;
  bool ticks;  // false: the text cannot be counted down
  int32_t remaining;
  int64_t barPosition;
  const char* clock;
};

class CountdownTickTest : public testing::TestWithParam<TickCase> {};

TEST_P(CountdownTickTest, TakesOneSecondOff) {
  const TickCase& c = GetParam();
  const auto tick = TickCountdown(c.shown, c.barMaximum);
  ASSERT_EQ(tick.has_value(), c.ticks);
  if (!tick) return;
  EXPECT_EQ(tick->remaining, c.remaining);
  EXPECT_EQ(tick->barPosition, c.barPosition);
  EXPECT_EQ(tick->clock, c.clock);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CountdownTickTest,
    testing::Values(TickCase{"first_second", "3000", 3000, true, 2999, 1, "49:59"},
                    TickCase{"past_zero", "0", 3000, true, -1, 3001, " 0:-1"},
                    // Longer than 16 bits can count: no wrap to a negative count.
                    TickCase{"above_32768", "40000", 40000, true, 39999, 1, "11: 6:39"},
                    TickCase{"32769", "32769", 32769, true, 32768, 1, " 9: 6: 8"},
                    // The bar position does not overflow with the largest maximum.
                    TickCase{"largest_maximum", "-1", 2147483647, true, -2, 2147483649LL, " 0:-2"},
                    TickCase{"form_text", "Label2", 0, false, 0, 0, ""},
                    TickCase{"empty", "", 0, false, 0, 0, ""},
                    TickCase{"trailing_text", "12s", 0, false, 0, 0, ""},
                    TickCase{"beyond_32_bits", "2147483648", 0, false, 0, 0, ""},
                    // One second less than the smallest count cannot be held.
                    TickCase{"smallest_count", "-2147483648", 0, false, 0, 0, ""}),
    CaseName());

}  // namespace
