#include "playback/program_arguments.h"

#include <sstream>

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

std::vector<std::string> RecordArguments(const std::string& streamAddress, std::string_view title) {
  // clang-format off
  return {"-y",                       // overwrite an existing file without asking
          "-http_seekable", "0",      // no partial requests
          "-i", streamAddress,        // the input, one argument
          "-loglevel", "quiet",       // print nothing
          "-vn",                      // no video
          "-bsf", "aac_adtstoasc",    // re-frame the stream's AAC for the .m4a container
          "-acodec", "copy",          // copy the audio, no re-encoding
          RecordingFileName(title)};  // the output file, one argument
  // clang-format on
}

platform::ProgramStart RecordingStart(const std::string& ffmpegPath,
                                      const std::string& streamAddress, std::string_view title) {
  std::vector<std::string> arguments = RecordArguments(streamAddress, title);
  std::string parameterText = JoinArguments(arguments);
  return {ffmpegPath, std::move(arguments), std::move(parameterText), true};
}

platform::ProgramStart PlayerStart(const std::string& ffplayPath, const std::string& ffplayParams,
                                   const std::string& streamAddress) {
  std::vector<std::string> arguments;
  std::istringstream options(ffplayParams);
  for (std::string option; options >> option;) arguments.push_back(option);
  arguments.push_back(streamAddress);
  return {ffplayPath, std::move(arguments), ffplayParams + JoinArguments({streamAddress}), false};
}

}  // namespace playback
