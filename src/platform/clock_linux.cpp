/*
 * Fills a std::tm of its own through the reentrant C calls, sharing no static buffer.
 */
#include "platform/clock.h"

namespace platform {

std::tm LocalTime(std::time_t time) {
  std::tm calendar{};
  ::localtime_r(&time, &calendar);
  return calendar;
}

std::tm UtcTime(std::time_t time) {
  std::tm calendar{};
  ::gmtime_r(&time, &calendar);
  return calendar;
}

}  // namespace platform
