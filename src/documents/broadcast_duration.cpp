#include "documents/broadcast_duration.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <limits>

#include "text/utf16.h"

namespace documents {

namespace {

// The readers below run on UTF-16 text, or directly on the UTF-8 bytes when every
// byte is ASCII and both forms count the same positions.
template <class Char>
using Text = std::basic_string_view<Char>;

// Reads exactly count decimal digits at position, advancing it.
template <class Char>
std::optional<int> ReadDigits(Text<Char> text, size_t& position, size_t count) {
  if (position + count > text.size()) return std::nullopt;
  int value = 0;
  for (size_t i = 0; i < count; ++i) {
    const Char c = text[position + i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  position += count;
  return value;
}

template <class Char>
bool Expect(Text<Char> text, size_t& position, char c) {
  if (position >= text.size() || text[position] != Char(c)) return false;
  ++position;
  return true;
}

// Zone offset in minutes: Z, +hh:mm, +hhmm or +hh (and the same with -); none
// (UTC) when the text ends here.
template <class Char>
std::optional<int> ReadZone(Text<Char> text, size_t& position) {
  if (position == text.size()) return 0;
  if (Expect(text, position, 'Z')) return 0;
  const Char sign = text[position];
  if (sign != '+' && sign != '-') return std::nullopt;
  ++position;
  const auto hours = ReadDigits(text, position, 2);
  if (!hours || *hours > 23) return std::nullopt;
  int minutes = 0;
  if (position < text.size()) {
    Expect(text, position, ':');
    const auto read = ReadDigits(text, position, 2);
    if (!read || *read > 59) return std::nullopt;
    minutes = *read;
  }
  const int offset = *hours * 60 + minutes;
  return sign == '-' ? -offset : offset;
}

// Where the start time's marker stands: the first ";<year>-" of the earliest year
// from 2022 to 2031 that the text holds, found in one pass.
template <class Char>
size_t FindYearMarker(Text<Char> text) {
  constexpr int kFirstYear = 2022, kLastYear = 2031;
  size_t marker = Text<Char>::npos;
  int markerYear = kLastYear + 1;
  for (size_t at = text.find(Char(';')); at != Text<Char>::npos;
       at = text.find(Char(';'), at + 1)) {
    size_t position = at + 1;
    const auto year = ReadDigits(text, position, 4);
    if (year && *year >= kFirstYear && *year < markerYear && Expect(text, position, '-')) {
      marker = at;
      markerYear = *year;
    }
  }
  return marker;
}

template <class Char>
std::optional<int64_t> IsoDateTime(Text<Char> text) {
  using namespace std::chrono;
  size_t at = 0;
  const auto year = ReadDigits(text, at, 4);
  if (!year || !Expect(text, at, '-')) return std::nullopt;
  const auto month = ReadDigits(text, at, 2);
  if (!month || !Expect(text, at, '-')) return std::nullopt;
  const auto day = ReadDigits(text, at, 2);
  if (!day || !Expect(text, at, 'T')) return std::nullopt;
  const year_month_day date{std::chrono::year(*year),
                            std::chrono::month(static_cast<unsigned>(*month)),
                            std::chrono::day(static_cast<unsigned>(*day))};
  if (!date.ok()) return std::nullopt;

  const auto hour = ReadDigits(text, at, 2);
  if (!hour || *hour > 23 || !Expect(text, at, ':')) return std::nullopt;
  const auto minute = ReadDigits(text, at, 2);
  if (!minute || *minute > 59) return std::nullopt;
  int second = 0;
  int millisecond = 0;
  if (Expect(text, at, ':')) {
    const auto read = ReadDigits(text, at, 2);
    if (!read || *read > 59) return std::nullopt;
    second = *read;
    if (Expect(text, at, '.')) {
      size_t digits = 0;
      for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, ++digits) {
        if (digits < 3) millisecond = millisecond * 10 + (text[at] - '0');
      }
      if (digits == 0) return std::nullopt;
      for (; digits < 3; ++digits) millisecond *= 10;
    }
  }
  const auto zone = ReadZone(text, at);
  if (!zone || at != text.size()) return std::nullopt;

  const auto instant = sys_days(date) + hours(*hour) + minutes(*minute) + seconds(second) +
                       milliseconds(millisecond) - minutes(*zone);
  return duration_cast<milliseconds>(instant.time_since_epoch()).count();
}

std::string Utf8Of(std::string_view text) { return std::string(text); }
std::string Utf8Of(std::u16string_view text) { return text::Utf8FromUtf16(text); }

// The identifier's start and end times; none without a year marker.
template <class Char>
struct Times {
  Text<Char> start;
  Text<Char> end;
};

template <class Char>
std::optional<Times<Char>> FindTimes(Text<Char> text) {
  const size_t marker = FindYearMarker(text);
  if (marker == Text<Char>::npos) return std::nullopt;
  const size_t separator = text.find(Char('_'));
  const Text<Char> end = separator == Text<Char>::npos ? text : text.substr(separator + 1);
  return Times<Char>{text.substr(marker + 1, end.size()), end};
}

template <class Char>
int32_t SecondsBetween(const Times<Char>& times) {
  const auto startInstant = IsoDateTime(times.start);
  const auto endInstant = IsoDateTime(times.end);
  for (const auto& [instant, part] :
       {std::pair{startInstant, times.start}, std::pair{endInstant, times.end}}) {
    if (!instant) {
      throw DateTimeConversionError("'" + Utf8Of(part) + "' is not a valid ISO 8601 date and time");
    }
  }
  // The true distance between the two instants, so a daylight-saving change between
  // them does not stretch or shrink the broadcast. Years apart do not fit 32 bits:
  // the longest length that fits stands for them.
  const int64_t seconds = std::llabs(*endInstant - *startInstant) / 1000;
  return static_cast<int32_t>(std::min<int64_t>(seconds, std::numeric_limits<int32_t>::max()));
}

bool IsAscii(std::string_view text) {
  return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

std::optional<int64_t> ParseIsoDateTime(std::u16string_view text) { return IsoDateTime(text); }

std::optional<std::string> ParseBroadcastStartDate(std::string_view identifier) {
  constexpr size_t kDateLength = 10;  // YYYY-MM-DD
  const auto times = FindTimes(identifier);
  if (!times || !IsoDateTime(times->start)) return std::nullopt;
  return std::string(times->start.substr(0, kDateLength));
}

std::optional<int64_t> ParseBroadcastStart(std::string_view identifier) {
  const auto times = FindTimes(identifier);
  if (!times) return std::nullopt;
  return IsoDateTime(times->start);
}

// The start's length is counted in UTF-16 units. Where both times are ASCII, as
// every readable time is, a byte is one unit and the UTF-8 bytes give the same
// two texts; anything else is read again as UTF-16.
int32_t ParseBroadcastSeconds(std::string_view identifier) {
  const auto times = FindTimes(identifier);
  if (!times) return 1;
  if (IsAscii(times->start) && IsAscii(times->end)) return SecondsBetween(*times);
  const std::u16string wide = text::Utf16FromUtf8(identifier);
  return SecondsBetween(*FindTimes(std::u16string_view(wide)));
}

}  // namespace documents
