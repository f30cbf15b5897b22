// The live progress of a recording: ffmpeg's -progress report read as it arrives,
// and the bar that shows it on a terminal.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace record {

// ffmpeg writes key=value lines in blocks; the pieces a pipe delivers may cut a
// line anywhere. Each complete out_time_us line gives the seconds written so far.
class ProgressReader {
 public:
  explicit ProgressReader(std::function<void(double seconds)> onTime);
  void Feed(std::string_view piece);

 private:
  std::function<void(double)> onTime_;
  std::string pending_;  // the unfinished last line
};

// "title [#######.............]  12:34 / 50:00" with a bar of width characters.
std::string ProgressLine(std::string_view title, double recorded, int32_t total, int width);

}  // namespace record
