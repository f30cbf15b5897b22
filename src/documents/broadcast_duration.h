// The length of a broadcast from its identifier, which carries the start time after
// ";<year>-" and the end time after the first "_", e.g.
// "X;2025-07-20T10:00:00+09:00_2025-07-20T10:50:00+09:00" (3000 seconds).
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace documents {

class DateTimeConversionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Whole seconds between the two instants, whichever comes first, at most the
// largest 32-bit count (about 68 years); 1 when the text has no start marker for a
// year from 2022 to 2031. Throws DateTimeConversionError when a time does not read
// as a whole ISO 8601 date-time.
int32_t ParseBroadcastSeconds(std::string_view identifier);

// The broadcast's start date (YYYY-MM-DD) as the identifier writes it, in the
// identifier's own offset, not converted; none when its start does not read as an
// ISO 8601 date-time.
std::optional<std::string> ParseBroadcastStartDate(std::string_view identifier);

// The broadcast's start in milliseconds since 1970-01-01T00:00:00Z, read from the
// same text as ParseBroadcastStartDate; none when it does not read as an ISO 8601
// date-time.
std::optional<int64_t> ParseBroadcastStart(std::string_view identifier);

// Milliseconds since 1970-01-01T00:00:00Z of an ISO 8601 date-time
// (YYYY-MM-DDThh:mm[:ss[.fraction]] with Z, a signed offset, or no zone for UTC);
// none when the text is anything else.
std::optional<int64_t> ParseIsoDateTime(std::u16string_view text);

}  // namespace documents
