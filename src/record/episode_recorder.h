// Records one episode so that only a verified recording ever carries its final
// name. The recorder fetches a finished stream's segments itself, several at a
// time, into a parts folder beside the recording that outlives a broken run, and
// ffmpeg copies the audio from there; any other stream ffmpeg reads from its
// address. ffmpeg writes a temporary file beside the recording, ffprobe reads the
// result, and only AAC audio of the broadcast's length is renamed into place.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "record/planned_episode.h"

namespace record {

struct RecordTools {
  std::string ffmpeg;  // full paths, without the file ending
  std::string ffprobe;
  // How long a segment request may go without a byte, or ffmpeg without reporting
  // progress (a stalled stream), before it is ended and the recording given up.
  std::chrono::seconds stallLimit{120};
  int connections = 8;  // segment requests under way at once
};

// The window's Record arguments with the input given, the output at temporary,
// ffmpeg's errors on standard error, the progress report on standard output and the
// episode's tags: programme title, series (album), the air date's text (comment),
// broadcast identifier, and the start date from it (date, ISO 8601) when it reads;
// the audio still copied as it is.
std::vector<std::string> TaggedRecordArguments(const std::string& series,
                                               const SeriesEpisode& episode,
                                               const std::vector<std::string>& input,
                                               const std::filesystem::path& temporary);

// ffmpeg's input arguments for the playlist the recorder wrote over fetched parts.
std::vector<std::string> LocalPlaylistInput(const std::filesystem::path& playlist);

struct RecordingOutcome {
  std::optional<std::string> failure;  // why nothing was kept
  // The failure may pass on another attempt: the stream failed or stalled, or the
  // recording misses audio. Not for a tool that cannot run, a full or read-only
  // folder, a broadcast without a length, or a run that was told to end.
  bool mayPass = false;
  double seconds = 0;  // the kept file's measured length
  int endedBy = 0;     // a termination signal the run received while ffmpeg ran
};

// Records the item's episode to target, calling onProgress with the seconds fetched or written
// so far, and tell with what the run should know of the stream's reading.
// Only a verified recording takes target's name: it replaces the file there when
// replace is set, and is not kept when replace is not set and a file took the name
// meanwhile. Anything else leaves the file there as it was. Temporary files that
// runs left in the target's folder are removed once their process is gone. The
// parts of a recording that failed stay for the next attempt; those of a kept one
// go.
RecordingOutcome RecordEpisode(const RecordTools& tools, const PlannedEpisode& item,
                               const std::filesystem::path& target, bool replace,
                               const std::function<void(double)>& onProgress,
                               const std::function<void(const std::string&)>& tell);

}  // namespace record
