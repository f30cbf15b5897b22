/*
 * Turns seconds into clock text and counts a shown number down by one: TickCountdown parses the
 * text, and CountdownAt builds the new bar position and clock from the result.
 */
#include "playback/countdown.h"

#include <charconv>
#include <cstdio>
#include <limits>

namespace playback {

namespace {

constexpr int32_t kSecondsPerHour = 3600;
constexpr int32_t kSecondsPerMinute = 60;

}  // namespace

std::string FormatClock(int32_t seconds) {
  // C++ division truncates toward zero and gives the remainder the sign of seconds.
  const int32_t withinHour = seconds % kSecondsPerHour;
  const int32_t minutes = withinHour / kSecondsPerMinute;
  const int32_t rest = withinHour % kSecondsPerMinute;
  char text[32];
  // 3599 gives "59:59", 3600 gives " 1: 0: 0" and -65 gives "-1:-5".
  if (seconds > -kSecondsPerHour && seconds < kSecondsPerHour) {
    std::snprintf(text, sizeof text, "%2d:%02d", minutes, rest);
  } else {
    std::snprintf(text, sizeof text, "%2d:%2d:%2d", seconds / kSecondsPerHour, minutes, rest);
  }
  return text;
}

CountdownTick CountdownAt(int32_t remaining, int32_t barMaximum) {
  // Widened before the subtraction, since a large maximum minus a negative remaining can pass the
  // int32_t range.
  return CountdownTick{remaining, int64_t{barMaximum} - remaining, FormatClock(remaining)};
}

std::optional<CountdownTick> TickCountdown(std::string_view remainingText, int32_t barMaximum) {
  int32_t shown = 0;
  const char* end = remainingText.data() + remainingText.size();
  const auto [stop, error] = std::from_chars(remainingText.data(), end, shown);
  // Stopping before the end means trailing text, as in "12s"; empty text and a leading blank are
  // errors already.
  if (error != std::errc() || stop != end) return std::nullopt;
  // Taking one from the smallest value would overflow.
  if (shown == std::numeric_limits<int32_t>::min()) return std::nullopt;
  return CountdownAt(shown - 1, barMaximum);
}

}  // namespace playback
