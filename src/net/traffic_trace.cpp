#include "net/traffic_trace.h"

#include <chrono>
#include <ctime>

#include "platform/clock.h"
#include "platform/debug_output.h"

namespace net {

namespace {

// The date as the user's locale writes it short, then the time of day.
std::string LocalDateTime() {
  const std::tm now =
      platform::LocalTime(std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()));
  char text[64];
  // The locale's short date, two-digit year and all, as the trace has always shown it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-y2k"
  const size_t length = std::strftime(text, sizeof text, "%x %H:%M:%S", &now);
#pragma GCC diagnostic pop
  return std::string(text, length);
}

void WriteData(std::string_view direction, std::string_view data) {
  if (!platform::DebugOutputEnabled()) return;
  platform::DebugOutput(std::string(direction) + " " + LocalDateTime() + ": " +
                        MarkLineBreaks(data));
}

}  // namespace

std::string MarkLineBreaks(std::string_view data) {
  std::string marked;
  marked.reserve(data.size());
  for (size_t i = 0; i < data.size(); ++i) {
    if (data[i] == '\r' && i + 1 < data.size() && data[i + 1] == '\n') {
      marked += "<EOL>";
      ++i;
    } else if (data[i] == '\r') {
      marked += "<CR>";
    } else if (data[i] == '\n') {
      marked += "<LF>";
    } else {
      marked += data[i];
    }
  }
  return marked;
}

void TrafficTrace::Connected() const { platform::DebugOutput("Stat 接続しました。"); }
void TrafficTrace::Disconnected() const { platform::DebugOutput("Stat 接続解除されました。"); }
void TrafficTrace::Sent(std::string_view data) const { WriteData("Sent", data); }
void TrafficTrace::Received(std::string_view data) const { WriteData("Recv", data); }

}  // namespace net
