/*
 * Turns ffprobe's JSON account and ffmpeg's error text into a reason against a recording, or none.
 * ParseProbeOutput walks the tokens once, its helpers each consuming one member's value, and
 * measures the packets at the end. RejectionReason judges the streams of the result first and
 * leaves gaps and length to MissingAudio. MissedSegments and ErrorCause work on plain text
 * instead, the first using the second to word its last line. No state is kept between calls.
 */
#include "record/recording_check.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <set>

#include "record/console.h"
#include "record/json_lines.h"
#include "text/utf8.h"

namespace record {

// The entries asked for here are the member names that ReadStream, ReadPackets and ReadFormat look
// for, so the two sides must change together.
std::vector<std::string> ProbeArguments() {
  return {
      "-v",   "error",         "-of",
      "json", "-show_entries", "stream=codec_type,codec_name,time_base:format=duration:packet=dts"};
}

namespace {

using documents::Token;
using documents::TokenKind;

// ffprobe writes the duration as a decimal text.
std::optional<double> SecondsOf(std::string_view text) {
  const size_t start = text.find_first_not_of(" \t\n\r");
  const size_t end = text.find_last_not_of(" \t\n\r");
  if (start == std::string_view::npos) return std::nullopt;
  double seconds = 0;
  const auto [stop, error] = std::from_chars(text.data() + start, text.data() + end + 1, seconds);
  // The number must fill the whole trimmed text, so "12.5x" gives none. from_chars also accepts
  // "inf" and "nan", which would spoil the later comparisons, hence the check for a finite value.
  if (error != std::errc() || stop != text.data() + end + 1 || !std::isfinite(seconds)) {
    return std::nullopt;
  }
  return seconds;
}

// "1/8000" as seconds; none for anything else.
std::optional<double> TimeBaseOf(std::string_view text) {
  const size_t slash = text.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const auto seconds = SecondsOf(text.substr(0, slash));
  const auto parts = SecondsOf(text.substr(slash + 1));
  // Refusing zero keeps "0/0" from becoming a division by zero. "1/8000" passes and gives
  // 0.000125.
  if (!seconds || !parts || *seconds <= 0 || *parts <= 0) return std::nullopt;
  return *seconds / *parts;
}

// One element of "streams": an object's codec type, name and time base, the last
// of each; the time base of the last audio stream.
void ReadStream(documents::JsonTokenStream& tokens, Token element, ProbedFile& file,
                std::optional<double>& timeBase) {
  std::string type;
  std::string codec;
  std::optional<double> base;
  if (element.kind == TokenKind::ObjectStart) {
    for (Token name; (name = tokens.Read()).kind == TokenKind::MemberName;) {
      const Token value = tokens.Read();
      if (tokens.Text(name) == "codec_type") type = TextOf(tokens, value);
      if (tokens.Text(name) == "codec_name") codec = TextOf(tokens, value);
      if (tokens.Text(name) == "time_base") base = TimeBaseOf(TextOf(tokens, value));
      // Run for every value, wanted or not, so that a nested object or array is behind the reader
      // before the next name is read.
      PassOver(tokens, value);
    }
  } else {
    PassOver(tokens, element);
  }
  if (type == "audio") {
    file.audioCodecs.push_back(codec);
    // Overwritten even with none, so an earlier stream's time base is never applied in place of
    // the last one's.
    timeBase = base;
  } else {
    // A stream without a codec_type and an element that is no object end here too, and
    // RejectionReason then refuses the file.
    file.otherStreams = true;
  }
}

// The "dts" of each element of "packets" that has one, in order.
std::vector<double> ReadPackets(documents::JsonTokenStream& tokens, Token packets) {
  std::vector<double> times;
  if (packets.kind != TokenKind::ArrayStart) {
    PassOver(tokens, packets);
    return times;
  }
  for (Token element; (element = tokens.Read()).kind != TokenKind::ArrayEnd;) {
    // Text that ends inside the array never gives ArrayEnd, so the loop needs this second way out.
    if (element.kind == TokenKind::EndOfText) break;
    if (element.kind != TokenKind::ObjectStart) {
      PassOver(tokens, element);
      continue;
    }
    std::optional<double> time;
    for (Token name; (name = tokens.Read()).kind == TokenKind::MemberName;) {
      const Token value = tokens.Read();
      if (tokens.Text(name) == "dts") time = NumberOf(tokens, value);
      PassOver(tokens, value);
    }
    // A packet without a usable time is left out, so the step across it looks about twice as long
    // and counts as a gap.
    if (time && std::isfinite(*time)) times.push_back(*time);
  }
  return times;
}

// The audio the packets at times (in time base units) hold, and the gaps between
// them: a packet's usual length is the median step from one packet to the next,
// and a step over one and a half of that is a gap of what it exceeds the usual by.
void MeasurePackets(const std::vector<double>& times, double timeBase, ProbedFile& file) {
  // Times 0, 1024, 2048, 5120, 6144 give the steps 1024, 1024, 3072, 1024 and a usual length of
  // 1024. The long step adds a gap of 2048, and the audio is 5 times 1024 = 5120 units, both then
  // scaled by timeBase.
  if (times.size() < 2) return;
  std::vector<double> steps;
  steps.reserve(times.size() - 1);
  // A step backwards counts as zero, so it cannot offset a gap elsewhere.
  for (size_t i = 1; i < times.size(); ++i) steps.push_back(std::max(times[i] - times[i - 1], 0.0));
  std::vector<double> sorted = steps;
  // Only the middle element has to be in its place, which needs no full sort. For an even count it
  // is the upper of the two middle ones.
  std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2),
                   sorted.end());
  const double usual = sorted[sorted.size() / 2];
  // With a median of zero there is no usual length to measure by. audioSeconds stays empty and
  // MissingAudio falls back to the container's duration.
  if (!(usual > 0)) return;
  double gaps = 0;
  for (const double step : steps) {
    if (step > 1.5 * usual) gaps += step - usual;
  }
  // Counts packets, not steps, because the last packet has a length as well but no step after it.
  file.audioSeconds = static_cast<double>(times.size()) * usual * timeBase;
  file.gapSeconds = gaps * timeBase;
}

// The members of "format": the last "duration".
std::optional<double> ReadFormat(documents::JsonTokenStream& tokens, Token format) {
  std::optional<double> seconds;
  if (format.kind != TokenKind::ObjectStart) {
    PassOver(tokens, format);
    return seconds;
  }
  for (Token name; (name = tokens.Read()).kind == TokenKind::MemberName;) {
    const Token value = tokens.Read();
    if (tokens.Text(name) == "duration") seconds = SecondsOf(TextOf(tokens, value));
    PassOver(tokens, value);
  }
  return seconds;
}

}  // namespace

std::optional<ProbedFile> ParseProbeOutput(std::string_view json) {
  ProbedFile file;
  std::vector<double> packetTimes;
  std::optional<double> timeBase;
  try {
    documents::JsonTokenStream tokens(json);
    if (tokens.Read().kind != TokenKind::ObjectStart) return std::nullopt;
    // Each member the last of its name, as ffprobe never repeats one.
    for (Token name; (name = tokens.Read()).kind == TokenKind::MemberName;) {
      const Token value = tokens.Read();
      if (tokens.Text(name) == "streams") {
        // A repeated "streams" starts afresh instead of adding its streams to those of the first.
        file.audioCodecs.clear();
        file.otherStreams = false;
        if (value.kind != TokenKind::ArrayStart) {
          PassOver(tokens, value);
          continue;
        }
        for (Token element; (element = tokens.Read()).kind != TokenKind::ArrayEnd;) {
          if (element.kind == TokenKind::EndOfText) break;
          ReadStream(tokens, element, file, timeBase);
        }
      } else if (tokens.Text(name) == "packets") {
        packetTimes = ReadPackets(tokens, value);
      } else if (tokens.Text(name) == "format") {
        file.seconds = ReadFormat(tokens, value);
      } else {
        PassOver(tokens, value);
      }
    }
    tokens.Read();  // the end, or the reader's error for what follows the object
  } catch (const documents::JsonReaderError&) {
    return std::nullopt;
  }
  // Waits until the whole object is read, because the packets may come before the streams that
  // hold their time base.
  if (timeBase) MeasurePackets(packetTimes, *timeBase, file);
  return file;
}

double AllowedDifference(int32_t broadcastSeconds) {
  // A broadcast of 3000 seconds allows 60 either way; one of 100 seconds allows 5, not 2.
  return std::max(0.02 * broadcastSeconds, 5.0);
}

std::optional<std::string> RejectionReason(const ProbedFile& file, int32_t broadcastSeconds) {
  // This test comes first because front() below needs at least one codec.
  if (file.audioCodecs.empty()) return "it holds no audio";
  if (file.audioCodecs.size() > 1 || file.otherStreams) return "it holds more than one stream";
  if (file.audioCodecs.front() != "aac")
    return "its audio is " + file.audioCodecs.front() + ", not AAC";
  if (!file.seconds) return "its length cannot be read";
  return MissingAudio(file, broadcastSeconds);
}

std::optional<std::string> MissingAudio(const ProbedFile& file, int32_t broadcastSeconds) {
  // Tested apart from the length, which could hide it: 10 seconds lost in gaps from a 3000 second
  // broadcast lie well within the 60 allowed.
  if (file.gapSeconds > kLargestGapSeconds) {
    return "it misses " + FormatLength(file.gapSeconds) + " of audio in gaps";
  }
  // The packets' own measure goes first, as the container's duration counts gaps as audio. With
  // neither known the length is 0, which fails for any broadcast longer than 5 seconds.
  const double seconds = file.audioSeconds.value_or(file.seconds.value_or(0));
  if (std::abs(seconds - broadcastSeconds) > AllowedDifference(broadcastSeconds)) {
    return "it lasts " + FormatLength(seconds) + " where the broadcast lasts " +
           FormatLength(broadcastSeconds);
  }
  return std::nullopt;
}

std::optional<std::string> MissedSegments(std::string_view errorOutput) {
  // ffmpeg may try a segment more than once, and says so each time.
  constexpr std::string_view kMissed = "Failed to open segment ";
  std::set<std::string_view> segments;
  std::string_view last;
  size_t start = 0;
  while (start < errorOutput.size()) {
    // The last line may lack its newline; min turns npos into the end of the text.
    const size_t end = std::min(errorOutput.find('\n', start), errorOutput.size());
    const std::string_view line = errorOutput.substr(start, end - start);
    if (const size_t at = line.find(kMissed); at != std::string_view::npos) {
      const std::string_view rest = line.substr(at + kMissed.size());
      // The word after the message identifies the segment, and the set counts it once: two
      // failures of one segment and one of another make 2 segments. The views point into
      // errorOutput, which outlives them here.
      segments.insert(rest.substr(0, rest.find(' ')));
      last = line;
    }
    start = end + 1;
  }
  if (segments.empty()) return std::nullopt;
  // ErrorCause has a value to dereference here, since last contains the text of kMissed and so is
  // not blank.
  return "ffmpeg could not read " + std::to_string(segments.size()) +
         (segments.size() == 1 ? " segment" : " segments") + " of the stream (" +
         *ErrorCause(last) + ")";
}

bool IsLastingCause(std::string_view cause) {
  constexpr std::string_view kLasting[] = {"No space left on device", "Disk quota exceeded",
                                           "Read-only file system", "Permission denied",
                                           "File name too long"};
  // Searched for anywhere in the cause, because ffmpeg's line usually has other text, such as a
  // file name, around the system's message.
  return std::any_of(std::begin(kLasting), std::end(kLasting), [&](std::string_view text) {
    return cause.find(text) != std::string_view::npos;
  });
}

std::optional<std::string> ErrorCause(std::string_view errorOutput) {
  constexpr std::string_view kBlanks = " \t\r\n";
  const size_t end = errorOutput.find_last_not_of(kBlanks);
  if (end == std::string_view::npos) return std::nullopt;
  // Searches backwards from the last character that is not blank, so trailing empty lines are
  // skipped: "a\nb \n" gives "b".
  const size_t lineStart = errorOutput.find_last_of('\n', end);
  std::string_view line =
      errorOutput.substr(lineStart == std::string_view::npos ? 0 : lineStart + 1);
  // The line holds the character at end, so neither search can come back empty-handed.
  line = line.substr(line.find_first_not_of(kBlanks));
  line = line.substr(0, line.find_last_not_of(kBlanks) + 1);
  std::string cause = text::ShortenedInTheMiddle(text::ValidUtf8(Printable(line)), kMaxCauseBytes);
  if (cause.empty()) return std::nullopt;  // a byte-order mark alone
  return cause;
}

std::string FormatLength(double seconds) {
  // Rounded before it is split, so 59.6 becomes "1:00" and not "0:60". Negative lengths show as
  // "0:00".
  const long whole = std::lround(std::max(seconds, 0.0));
  char text[32];
  if (whole >= 3600) {
    // 3725 seconds give 1, 62 % 60 = 2 and 5, so "1:02:05".
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", whole / 3600, whole / 60 % 60, whole % 60);
  } else {
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
  }
  return text;
}

}  // namespace record
