/*
 * Fills a std::tm through the Windows calls, which take the result before the time.
 */
#include "platform/clock.h"

namespace platform {

std::tm LocalTime(std::time_t time) {
  std::tm calendar{};
  ::localtime_s(&calendar, &time);
  return calendar;
}

std::tm UtcTime(std::time_t time) {
  std::tm calendar{};
  ::gmtime_s(&calendar, &time);
  return calendar;
}

}  // namespace platform
