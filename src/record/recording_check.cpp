#include "record/recording_check.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "record/console.h"
#include "record/json_lines.h"
#include "text/utf8.h"

namespace record {

std::vector<std::string> ProbeArguments() {
  return {"-v",   "error",         "-of",
          "json", "-show_entries", "stream=codec_type,codec_name:format=duration"};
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
  if (error != std::errc() || stop != text.data() + end + 1 || !std::isfinite(seconds)) {
    return std::nullopt;
  }
  return seconds;
}

// One element of "streams": an object's codec type and name, the last of each.
void ReadStream(documents::JsonTokenStream& tokens, Token element, ProbedFile& file) {
  std::string type;
  std::string codec;
  if (element.kind == TokenKind::ObjectStart) {
    for (Token name; (name = tokens.Read()).kind == TokenKind::MemberName;) {
      const Token value = tokens.Read();
      if (tokens.Text(name) == "codec_type") type = TextOf(tokens, value);
      if (tokens.Text(name) == "codec_name") codec = TextOf(tokens, value);
      PassOver(tokens, value);
    }
  } else {
    PassOver(tokens, element);
  }
  if (type == "audio") {
    file.audioCodecs.push_back(codec);
  } else {
    file.otherStreams = true;
  }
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
  try {
    documents::JsonTokenStream tokens(json);
    if (tokens.Read().kind != TokenKind::ObjectStart) return std::nullopt;
    // Each member the last of its name, as ffprobe never repeats one.
    for (Token name; (name = tokens.Read()).kind == TokenKind::MemberName;) {
      const Token value = tokens.Read();
      if (tokens.Text(name) == "streams") {
        file.audioCodecs.clear();
        file.otherStreams = false;
        if (value.kind != TokenKind::ArrayStart) {
          PassOver(tokens, value);
          continue;
        }
        for (Token element; (element = tokens.Read()).kind != TokenKind::ArrayEnd;) {
          if (element.kind == TokenKind::EndOfText) break;
          ReadStream(tokens, element, file);
        }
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
  return file;
}

double AllowedDifference(int32_t broadcastSeconds) {
  return std::max(0.02 * broadcastSeconds, 5.0);
}

std::optional<std::string> RejectionReason(const ProbedFile& file, int32_t broadcastSeconds) {
  if (file.audioCodecs.empty()) return "it holds no audio";
  if (file.audioCodecs.size() > 1 || file.otherStreams) return "it holds more than one stream";
  if (file.audioCodecs.front() != "aac")
    return "its audio is " + file.audioCodecs.front() + ", not AAC";
  if (!file.seconds) return "its length cannot be read";
  if (std::abs(*file.seconds - broadcastSeconds) > AllowedDifference(broadcastSeconds)) {
    return "it lasts " + FormatLength(*file.seconds) + " where the broadcast lasts " +
           FormatLength(broadcastSeconds);
  }
  return std::nullopt;
}

std::optional<std::string> ErrorCause(std::string_view errorOutput) {
  constexpr std::string_view kBlanks = " \t\r\n";
  const size_t end = errorOutput.find_last_not_of(kBlanks);
  if (end == std::string_view::npos) return std::nullopt;
  const size_t lineStart = errorOutput.find_last_of('\n', end);
  std::string_view line =
      errorOutput.substr(lineStart == std::string_view::npos ? 0 : lineStart + 1);
  line = line.substr(line.find_first_not_of(kBlanks));
  line = line.substr(0, line.find_last_not_of(kBlanks) + 1);
  std::string cause = text::ShortenedInTheMiddle(text::ValidUtf8(Printable(line)), kMaxCauseBytes);
  if (cause.empty()) return std::nullopt;  // a byte-order mark alone
  return cause;
}

std::string FormatLength(double seconds) {
  const long whole = std::lround(std::max(seconds, 0.0));
  char text[32];
  if (whole >= 3600) {
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", whole / 3600, whole / 60 % 60, whole % 60);
  } else {
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
  }
  return text;
}

}  // namespace record
