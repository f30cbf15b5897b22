#include "record/episode_recorder.h"

#include "documents/broadcast_duration.h"
#include "platform/code_page.h"
#include "platform/processes.h"
#include "platform/program_output.h"
#include "playback/program_arguments.h"
#include "record/progress.h"
#include "record/recording_check.h"

namespace record {

namespace {

// Where ffmpeg writes: hidden beside the target, named for this process, and
// ending in .m4a so that ffmpeg picks the same container.
std::filesystem::path TemporaryPath(const std::filesystem::path& target) {
  return target.parent_path() / ("." + platform::PathToUtf8(target.stem()) + "." +
                                 std::to_string(platform::CurrentProcessId()) + ".part.m4a");
}

// Temporary files that runs ended by force have left for this target.
void RemoveLeftovers(const std::filesystem::path& target) {
  const std::string prefix = "." + platform::PathToUtf8(target.stem()) + ".";
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(target.parent_path(), ignored)) {
    const std::string name = platform::PathToUtf8(entry.path().filename());
    if (name.starts_with(prefix) && name.ends_with(".part.m4a")) {
      std::filesystem::remove(entry.path(), ignored);
    }
  }
}

std::optional<std::string> Verify(const RecordTools& tools, const std::filesystem::path& file,
                                  int32_t broadcastSeconds, double& seconds) {
  std::vector<std::string> arguments = ProbeArguments();
  arguments.push_back(platform::PathToUtf8(file));
  std::string output;
  const auto exitCode = platform::RunProgramReadingOutput(
                            {tools.ffprobe, arguments, playback::JoinArguments(arguments), true},
                            [&](std::string_view piece) { output += piece; })
                            .exitCode;
  if (!exitCode) return "ffprobe could not be run";
  const auto probed = ParseProbeOutput(output);
  if (*exitCode != 0 || !probed) return "ffprobe cannot read the recording";
  if (probed->seconds) seconds = *probed->seconds;
  return RejectionReason(*probed, broadcastSeconds);
}

}  // namespace

std::filesystem::path RecordingPath(const std::filesystem::path& folder, std::string_view title) {
  const std::string name = playback::RecordingFileTitle(title);
  if (folder.empty()) return std::filesystem::path(".") / platform::PathFromUtf8(name);
  return (folder.is_relative() ? std::filesystem::path(".") / folder : folder) /
         platform::PathFromUtf8(name);
}

std::vector<std::string> TaggedRecordArguments(const std::string& series,
                                               const SeriesEpisode& episode,
                                               const std::filesystem::path& temporary) {
  std::vector<std::string> options{"-progress", "pipe:1",
                                   "-metadata", "title=" + episode.title,
                                   "-metadata", "album=" + series,
                                   "-metadata", "comment=" + episode.airDate,
                                   "-metadata", "episode_id=" + episode.broadcastId};
  // Music players sort by the date tag, so it holds the start date in ISO 8601.
  if (const auto date = documents::ParseBroadcastStartDate(episode.broadcastId)) {
    options.insert(options.end(), {"-metadata", "date=" + *date});
  }
  return playback::CopyAudioArguments(episode.streamUrl, platform::PathToUtf8(temporary), "error",
                                      options);
}

RecordingOutcome RecordEpisode(const RecordTools& tools, const std::string& series,
                               const SeriesEpisode& episode, const std::filesystem::path& target,
                               const std::function<void(double)>& onProgress) {
  if (!episode.seconds) {
    return {"its broadcast length cannot be read from \"" + episode.broadcastId + "\"", 0};
  }
  RemoveLeftovers(target);
  const std::filesystem::path temporary = TemporaryPath(target);
  const std::vector<std::string> arguments = TaggedRecordArguments(series, episode, temporary);
  ProgressReader progress(onProgress);
  const platform::ProgramEnd end = platform::RunProgramReadingOutput(
      {tools.ffmpeg, arguments, playback::JoinArguments(arguments), true},
      [&](std::string_view piece) { progress.Feed(piece); }, tools.stallLimit);
  const std::optional<int> exitCode = end.exitCode;
  const std::optional<std::string> cause = ErrorCause(end.errorOutput);

  RecordingOutcome outcome;
  outcome.endedBy = end.passedOn;
  if (end.passedOn) {
    outcome.failure = "the run was ended by signal " + std::to_string(end.passedOn);
  } else if (end.silent) {
    outcome.failure = "the stream stalled: ffmpeg reported no progress for " +
                      std::to_string(tools.stallLimit.count()) + " s";
  } else if (end.signal) {
    outcome.failure = "ffmpeg was ended by signal " + std::to_string(end.signal);
  } else if (!exitCode) {
    outcome.failure = "ffmpeg could not be run";
  } else if (*exitCode != 0) {
    outcome.failure =
        "ffmpeg ended with exit code " + std::to_string(*exitCode) +
        (cause ? ": " + *cause : " (is the stream reachable and the folder writable?)");
  } else {
    outcome.failure = Verify(tools, temporary, *episode.seconds, outcome.seconds);
    // ffmpeg ends well after some failures to write, a full disk among them.
    if (outcome.failure && cause) *outcome.failure += " (ffmpeg said: " + *cause + ")";
  }
  std::error_code error;
  if (!outcome.failure) std::filesystem::rename(temporary, target, error);
  if (error)
    outcome.failure =
        "cannot rename the recording to " + platform::PathToUtf8(target) + ": " + error.message();
  if (outcome.failure) std::filesystem::remove(temporary, error);
  return outcome;
}

}  // namespace record
