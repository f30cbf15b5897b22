// The calendar of the system's clock.
#pragma once

#include <ctime>

namespace platform {

// The calendar time of the system's time zone at time.
std::tm LocalTime(std::time_t time);
// The calendar time in UTC at time.
std::tm UtcTime(std::time_t time);

}  // namespace platform
