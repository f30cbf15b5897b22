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
  // What the packets hold, read from their timestamps: the count of packets times
  // their usual length (none without two packets and a time base), and the time
  // between packets that no packet covers. The container's duration counts a gap
  // that ffmpeg stepped over (a segment it could not read) as audio.
  std::optional<double> audioSeconds;
  double gapSeconds = 0;
};

// None when the text is not ffprobe's JSON account of a file.
std::optional<ProbedFile> ParseProbeOutput(std::string_view json);

// How far a recording's length may lie from the broadcast's: 2 %, or 5 seconds
// for broadcasts shorter than 250 seconds.
double AllowedDifference(int32_t broadcastSeconds);

// The longest gap between packets that a whole recording may hold.
inline constexpr double kLargestGapSeconds = 1.0;

// Why the file is not kept, or none when it holds one AAC audio stream and
// nothing else, without a gap longer than kLargestGapSeconds, whose audio lasts the
// broadcast's length within AllowedDifference.
std::optional<std::string> RejectionReason(const ProbedFile& file, int32_t broadcastSeconds);
// RejectionReason's reasons that a new recording of the same stream may not have:
// the length and the gaps. Its other reasons come back every time.
std::optional<std::string> MissingAudio(const ProbedFile& file, int32_t broadcastSeconds);

// Why a recording misses audio by what ffmpeg said while it read the stream (at
// the warning level): the segments its HLS reader could not read, even when it
// carried the timestamps on over them. None when it missed none.
std::optional<std::string> MissedSegments(std::string_view errorOutput);
// Whether a cause that ffmpeg gave comes back on every attempt: a full disk, a
// folder that cannot be written, a name that is too long.
bool IsLastingCause(std::string_view cause);

// What ffmpeg gave as the cause of its failure: the last line of its error output
// that holds more than blanks, printable and at most kMaxCauseBytes long (a longer
// one cut in the middle, keeping the end where ffmpeg names the cause); none when
// it wrote nothing.
inline constexpr size_t kMaxCauseBytes = 300;
std::optional<std::string> ErrorCause(std::string_view errorOutput);

// Seconds as "m:ss" or "h:mm:ss".
std::string FormatLength(double seconds);

}  // namespace record
