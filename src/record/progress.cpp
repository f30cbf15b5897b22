/*
 * Cuts the arriving report into lines and passes each time it finds to the callback in seconds,
 * and separately draws the bar as one line of text.
 */
#include "record/progress.h"

#include <algorithm>
#include <charconv>

#include "record/recording_check.h"

namespace record {

ProgressReader::ProgressReader(std::function<void(double)> onTime) : onTime_(std::move(onTime)) {}

void ProgressReader::Feed(std::string_view piece) {
  pending_ += piece;
  size_t end = 0;
  while ((end = pending_.find('\n')) != std::string::npos) {
    // This view points into pending_, so it is valid only until the erase below.
    const std::string_view line(pending_.data(), end);
    constexpr std::string_view key = "out_time_us=";
    long long microseconds = 0;
    // Before the first packet ffmpeg writes N/A, which does not read as a number.
    if (line.starts_with(key) &&
        std::from_chars(line.data() + key.size(), line.data() + line.size(), microseconds).ec ==
            std::errc() &&
        microseconds >= 0) {
      onTime_(static_cast<double>(microseconds) / 1e6);
    }
    pending_.erase(0, end + 1);
  }
}

std::string ProgressLine(std::string_view title, double recorded, int32_t total, int width) {
  const double share = total > 0 ? std::clamp(recorded / total, 0.0, 1.0) : 0.0;
  // Rounded down: 754 of 3000 seconds at width 30 gives 7.54, so 7 marks and 23 dots. The clamp
  // above keeps both counts from going negative.
  const int filled = static_cast<int>(share * width);
  return std::string(title) + " [" + std::string(static_cast<size_t>(filled), '#') +
         std::string(static_cast<size_t>(width - filled), '.') + "] " + FormatLength(recorded) +
         " / " + FormatLength(total);
}

}  // namespace record
