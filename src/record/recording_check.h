// Whether a finished recording is worth keeping: ffprobe's account of the file,
// read from its JSON output, against the broadcast's length.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace record {

// ffprobe's options for the account ParseProbeOutput reads, before the file name.
std::vector<std::string> ProbeArguments();

struct ProbedFile {
  std::vector<std::string> audioCodecs;  // codec_name of each audio stream
  bool otherStreams = false;             // any stream that is not audio
  std::optional<double> seconds;         // the container's duration
};

// None when the text is not ffprobe's JSON account of a file.
std::optional<ProbedFile> ParseProbeOutput(std::string_view json);

// How far a recording's length may lie from the broadcast's: 2 %, or 5 seconds
// for broadcasts shorter than 250 seconds.
double AllowedDifference(int32_t broadcastSeconds);

// Why the file is not kept, or none when it holds one AAC audio stream and
// nothing else, and lasts the broadcast's length within AllowedDifference.
std::optional<std::string> RejectionReason(const ProbedFile& file, int32_t broadcastSeconds);

// What ffmpeg gave as the cause of its failure: the last line of its error output
// that holds more than blanks, printable and at most kMaxCauseBytes long (a longer
// one cut in the middle, keeping the end where ffmpeg names the cause); none when
// it wrote nothing.
inline constexpr size_t kMaxCauseBytes = 300;
std::optional<std::string> ErrorCause(std::string_view errorOutput);

// Seconds as "m:ss" or "h:mm:ss".
std::string FormatLength(double seconds);

}  // namespace record
