// The countdown of a broadcast's length: the clock text and one tick.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace playback {

// Minutes and seconds ("%2d:%02d") from -3599 to 3599 seconds, hours, minutes and
// seconds ("%2d:%2d:%2d") beyond; the parts of a negative time carry the sign.
std::string FormatClock(int32_t seconds);

// What the countdown shows.
struct CountdownTick {
  int32_t remaining;    // seconds; below zero the countdown ends
  int64_t barPosition;  // the progress bar's maximum minus remaining
  std::string clock;    // FormatClock(remaining)
};

// The countdown with remaining seconds left.
CountdownTick CountdownAt(int32_t remaining, int32_t barMaximum);

// One tick from the remaining seconds as the countdown shows them in decimal. None
// when the text is not a whole number that one second can be taken from.
std::optional<CountdownTick> TickCountdown(std::string_view remainingText, int32_t barMaximum);

}  // namespace playback
