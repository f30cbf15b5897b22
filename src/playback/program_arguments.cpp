#include "playback/program_arguments.h"

#include "platform/platform.h"

namespace playback {

namespace {

bool NeedsQuotes(const std::string& argument) {
  return argument.empty() || argument.find_first_of(" \t\n\v\"") != std::string::npos;
}

}  // namespace

std::string JoinArguments(const std::vector<std::string>& arguments) {
  std::string text;
  bool first = true;
  for (const std::string& argument : arguments) {
    if (!first) text += ' ';
    first = false;
    if (!NeedsQuotes(argument)) {
      text += argument;
      continue;
    }
    text += '"';
    size_t backslashes = 0;
    for (const char c : argument) {
      if (c == '\\') {
        ++backslashes;
        continue;
      }
      // Backslashes before a quote are doubled, and the quote itself escaped.
      const size_t written = c == '"' ? backslashes * 2 + 1 : backslashes;
      text.append(written, '\\');
      text += c;
      backslashes = 0;
    }
    text.append(backslashes * 2, '\\');  // they stand before the closing quote
    text += '"';
  }
  return text;
}

std::string RecordingFileName(std::string_view title) {
  std::string name = {'.', platform::PathSeparator()};
  for (const char c : title) {
    const bool forbidden = static_cast<unsigned char>(c) < 0x20 ||
                           std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos;
    if (!forbidden) name += c;
  }
  return name + ".m4a";
}

std::vector<std::string> RecordArguments(const std::string& streamAddress,
                                         std::string_view title) {
  return {"-y",     "-http_seekable", "0",     "-i",     streamAddress,
          "-loglevel", "quiet",       "-vn",   "-bsf",   "aac_adtstoasc",
          "-acodec", "copy",          RecordingFileName(title)};
}

}  // namespace playback
