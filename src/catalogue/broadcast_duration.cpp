/*
 * Works out how many seconds a broadcast lasts from the start and end times held in its
 * identifier. ParseBroadcastSeconds finds the start through FindYearMarker and the end after the
 * first underscore, has ParseIsoDateTime turn both into milliseconds since the Unix epoch, and
 * returns the distance between them. The small readers take the position by reference and move it
 * past what they accept, so they must be called in the order of the text. An identifier without a
 * start marker yields 1, while a marked one with an unreadable time throws.
 */
#include "catalogue/broadcast_duration.h"

#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <limits>

#include "text/utf8.h"

namespace catalogue {

namespace {

// Reads exactly count decimal digits at position, advancing it.
std::optional<int> ReadDigits(std::u16string_view text, size_t& position, size_t count) {
  if (position + count > text.size()) return std::nullopt;
  int value = 0;
  for (size_t i = 0; i < count; ++i) {
    const char16_t c = text[position + i];
    if (c < u'0' || c > u'9') return std::nullopt;
    value = value * 10 + (c - u'0');
  }
  // Moved only once every digit has passed, so a failed read leaves position where it was.
  position += count;
  return value;
}

// Consumes c when it stands at position; a mismatch or the end of the text leaves position alone,
// which lets callers probe for optional parts.
bool Expect(std::u16string_view text, size_t& position, char16_t c) {
  if (position >= text.size() || text[position] != c) return false;
  ++position;
  return true;
}

// Zone offset in minutes: Z, +hh:mm, +hhmm or +hh (and the same with -); none
// (UTC) when the text ends here.
std::optional<int> ReadZone(std::u16string_view text, size_t& position) {
  if (position == text.size()) return 0;
  if (Expect(text, position, u'Z')) return 0;
  const char16_t sign = text[position];
  if (sign != u'+' && sign != u'-') return std::nullopt;
  ++position;
  const auto hours = ReadDigits(text, position, 2);
  if (!hours || *hours > 23) return std::nullopt;
  int minutes = 0;
  if (position < text.size()) {
    // The result is ignored because the colon is optional: +09:30 and +0930 both give 9 * 60 + 30
    // = 570. A colon without two digits after it still fails.
    Expect(text, position, u':');
    const auto read = ReadDigits(text, position, 2);
    if (!read || *read > 59) return std::nullopt;
    minutes = *read;
  }
  const int offset = *hours * 60 + minutes;
  return sign == u'-' ? -offset : offset;
}

// Where the start time's marker stands: the first ";<year>-" of the earliest year
// from 2022 to 2031 that the text holds, found in one pass.
size_t FindYearMarker(std::u16string_view text) {
  constexpr int kFirstYear = 2022, kLastYear = 2031;
  size_t marker = std::u16string_view::npos;
  int markerYear = kLastYear + 1;
  for (size_t at = text.find(u';'); at != std::u16string_view::npos; at = text.find(u';', at + 1)) {
    size_t position = at + 1;
    const auto year = ReadDigits(text, position, 4);
    // The strict comparison keeps the first of two markers with the same year, yet lets an earlier
    // year further on win: of ;2025- followed by ;2023- the second is chosen. Since markerYear
    // starts at 2032, later years never qualify.
    if (year && *year >= kFirstYear && *year < markerYear && Expect(text, position, u'-')) {
      marker = at;
      markerYear = *year;
    }
  }
  return marker;
}

}  // namespace

std::optional<int64_t> ParseIsoDateTime(std::u16string_view text) {
  using namespace std::chrono;
  size_t at = 0;
  const auto year = ReadDigits(text, at, 4);
  if (!year || !Expect(text, at, u'-')) return std::nullopt;
  const auto month = ReadDigits(text, at, 2);
  if (!month || !Expect(text, at, u'-')) return std::nullopt;
  const auto day = ReadDigits(text, at, 2);
  if (!day || !Expect(text, at, u'T')) return std::nullopt;
  const year_month_day date{std::chrono::year(*year),
                            std::chrono::month(static_cast<unsigned>(*month)),
                            std::chrono::day(static_cast<unsigned>(*day))};
  // Two digits also allow month 13 or 30 February; ok() turns those away before the date enters
  // the arithmetic.
  if (!date.ok()) return std::nullopt;

  const auto hour = ReadDigits(text, at, 2);
  if (!hour || *hour > 23 || !Expect(text, at, u':')) return std::nullopt;
  const auto minute = ReadDigits(text, at, 2);
  if (!minute || *minute > 59) return std::nullopt;
  int second = 0;
  int millisecond = 0;
  if (Expect(text, at, u':')) {
    const auto read = ReadDigits(text, at, 2);
    if (!read || *read > 59) return std::nullopt;
    second = *read;
    if (Expect(text, at, u'.')) {
      size_t digits = 0;
      for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at, ++digits) {
        // Digits past the third are consumed but dropped, and short fractions are padded below: .5
        // becomes 500 and .1239 becomes 123.
        if (digits < 3) millisecond = millisecond * 10 + (text[at] - u'0');
      }
      if (digits == 0) return std::nullopt;
      for (; digits < 3; ++digits) millisecond *= 10;
    }
  }
  const auto zone = ReadZone(text, at);
  if (!zone || at != text.size()) return std::nullopt;

  // Subtracting the offset gives UTC, so 10:00+09:00 becomes 01:00 and times from different zones
  // can be compared.
  const auto instant = sys_days(date) + hours(*hour) + minutes(*minute) + seconds(second) +
                       milliseconds(millisecond) - minutes(*zone);
  return duration_cast<milliseconds>(instant.time_since_epoch()).count();
}

int32_t ParseBroadcastSeconds(std::string_view identifier) {
  // The views below point into this string's buffer, so it has to stay alive and unchanged until
  // the function returns.
  const QString wide = FromUtf8(identifier);
  const std::u16string_view text(reinterpret_cast<const char16_t*>(wide.utf16()),
                                 static_cast<size_t>(wide.size()));
  const size_t marker = FindYearMarker(text);
  if (marker == std::u16string_view::npos) return 1;

  const size_t separator = text.find(u'_');
  const std::u16string_view end =
      separator == std::u16string_view::npos ? text : text.substr(separator + 1);
  // The start is cut to the length of the end, so both times must be written in the same form. In
  // "a;2024-05-01T10:00_2024-05-01T10:30" each is 16 characters long and the result is 1800.
  const std::u16string_view start = text.substr(marker + 1, end.size());

  const auto startInstant = ParseIsoDateTime(start);
  const auto endInstant = ParseIsoDateTime(end);
  for (const auto& [instant, part] : {std::pair{startInstant, start}, std::pair{endInstant, end}}) {
    if (!instant) {
      throw DateTimeConversionError("'" +
                                    QString::fromStdU16String(std::u16string(part)).toStdString() +
                                    "' is not a valid ISO 8601 date and time");
    }
  }
  // The true distance between the two instants, so a daylight-saving change between
  // them does not stretch or shrink the broadcast. Years apart do not fit 32 bits:
  // the longest length that fits stands for them.
  const int64_t seconds = std::llabs(*endInstant - *startInstant) / 1000;
  return static_cast<int32_t>(std::min<int64_t>(seconds, std::numeric_limits<int32_t>::max()));
}

}  // namespace catalogue
