/*
 * Builds the argument lists for ffmpeg and ffplay, one vector element per argument, and joins such
 * a list into a single command line. A recording runs from StreamInput and RecordingFileName
 * through CopyAudioArguments into RecordingStart; PlayerStart splits its options text itself. Both
 * return a ProgramStart that carries the list and the joined text. Nothing is started here, and
 * the functions share no state.
 */
#include "playback/program_arguments.h"

#include <sstream>

#include "platform/code_page.h"
#include "platform/processes.h"

namespace playback {

namespace {

// An empty argument needs quotes too, or it would vanish from the joined text.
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
    // Backslashes are held back until the next character shows whether they are literal. One
    // backslash before a quote gives 1 * 2 + 1 = 3 backslashes and the quote; one before a letter
    // stays one.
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

std::string RecordingFileTitle(std::string_view title) {
  std::string name;
  for (const char c : title) {
    // Without the cast, a signed char would put the bytes of UTF-8 text below 0x20 and drop them.
    const bool forbidden = static_cast<unsigned char>(c) < 0x20 ||
                           std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos;
    if (!forbidden) name += c;
  }
  return name + ".m4a";
}

std::string RecordingFileName(std::string_view title) {
  // The braces make a string of two characters; parentheses would take '.' as a repeat count.
  return std::string{'.', platform::PathSeparator()} + RecordingFileTitle(title);
}

std::vector<std::string> StreamInput(const std::string& streamAddress) {
  // clang-format off
  return {"-http_seekable", "0",    // no partial requests
          "-i", streamAddress};     // the input, one argument
  // clang-format on
}

std::vector<std::string> CopyAudioArguments(const std::vector<std::string>& input,
                                            const std::string& output, const char* logLevel,
                                            const std::vector<std::string>& options) {
  std::vector<std::string> arguments{"-y"};  // overwrite an existing file without asking
  // ffmpeg applies options to the next file named, so the input comes before the copy options and
  // the output last.
  arguments.insert(arguments.end(), input.begin(), input.end());
  // clang-format off
  arguments.insert(arguments.end(), {
      "-loglevel", logLevel,    // which messages ffmpeg prints
      "-vn",                    // no video
      "-bsf", "aac_adtstoasc",  // re-frame the stream's AAC for the .m4a container
      "-acodec", "copy"});      // copy the audio, no re-encoding
  // clang-format on
  arguments.insert(arguments.end(), options.begin(), options.end());
  arguments.push_back(output);  // the output file, one argument
  return arguments;
}

std::vector<std::string> RecordArguments(const std::string& streamAddress, std::string_view title) {
  return CopyAudioArguments(StreamInput(streamAddress), RecordingFileName(title), "quiet");
}

platform::ProgramStart RecordingStart(const std::string& ffmpegPath,
                                      const std::string& streamAddress, std::string_view title) {
  std::vector<std::string> arguments = RecordArguments(streamAddress, title);
  // Joined before the list is moved from in the return below.
  std::string parameterText = JoinArguments(arguments);
  return {ffmpegPath, std::move(arguments), std::move(parameterText), true};
}

platform::ProgramStart PlayerStart(const std::string& ffplayPath, const std::string& ffplayParams,
                                   const std::string& streamAddress) {
  std::vector<std::string> arguments;
  std::istringstream options(ffplayParams);
  // Splits at whitespace and yields no empty entries, so the trailing blank of ffplayParams adds
  // nothing to the list.
  for (std::string option; options >> option;) arguments.push_back(option);
  arguments.push_back(streamAddress);
  // The options go in verbatim, and only the address is quoted if it needs it. The blank that ends
  // ffplayParams is what keeps the last option and the address apart.
  return {ffplayPath, std::move(arguments), ffplayParams + JoinArguments({streamAddress}), false};
}

}  // namespace playback
