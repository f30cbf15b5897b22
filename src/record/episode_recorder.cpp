#include "record/episode_recorder.h"

#include <charconv>

#include "documents/broadcast_duration.h"
#include "platform/code_page.h"
#include "platform/files.h"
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
  return target.parent_path() /
         platform::PathFromUtf8("." + platform::PathToUtf8(target.stem()) + "." +
                                std::to_string(platform::CurrentProcessId()) + ".part.m4a");
}

// Temporary files for this target that runs ended by force have left: those whose
// process is gone. Another run that records into the same folder keeps its own.
void RemoveLeftovers(const std::filesystem::path& target) {
  const std::string prefix = "." + platform::PathToUtf8(target.stem()) + ".";
  constexpr std::string_view kEnding = ".part.m4a";
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(target.parent_path(), ignored)) {
    const std::string name = platform::PathToUtf8(entry.path().filename());
    if (!name.starts_with(prefix) || !name.ends_with(kEnding)) continue;
    const std::string_view number =
        std::string_view(name).substr(prefix.size(), name.size() - prefix.size() - kEnding.size());
    platform::ProcessId process = 0;
    const auto [end, error] =
        std::from_chars(number.data(), number.data() + number.size(), process);
    if (error != std::errc() || end != number.data() + number.size()) continue;
    if (!platform::ProcessLives(process)) std::filesystem::remove(entry.path(), ignored);
  }
}

struct Rejection {
  std::string reason;
  bool mayPass = false;
};

std::optional<Rejection> Verify(const RecordTools& tools, const std::filesystem::path& file,
                                int32_t broadcastSeconds, double& seconds) {
  std::vector<std::string> arguments = ProbeArguments();
  arguments.push_back(platform::PathToUtf8(file));
  std::string output;
  const auto exitCode = platform::RunProgramReadingOutput(
                            {tools.ffprobe, arguments, playback::JoinArguments(arguments), true},
                            [&](std::string_view piece) { output += piece; })
                            .exitCode;
  if (!exitCode) return Rejection{"ffprobe could not be run"};
  const auto probed = ParseProbeOutput(output);
  if (*exitCode != 0 || !probed) return Rejection{"ffprobe cannot read the recording"};
  if (probed->seconds) seconds = probed->audioSeconds.value_or(*probed->seconds);
  const auto reason = RejectionReason(*probed, broadcastSeconds);
  if (!reason) return std::nullopt;
  return Rejection{*reason, reason == MissingAudio(*probed, broadcastSeconds)};
}

}  // namespace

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
  // Warnings name the segments that ffmpeg steps over: MissedSegments reads them.
  return playback::CopyAudioArguments(episode.streamUrl, platform::PathToUtf8(temporary), "warning",
                                      options);
}

RecordingOutcome RecordEpisode(const RecordTools& tools, const std::string& series,
                               const SeriesEpisode& episode, const std::filesystem::path& target,
                               bool replace, const std::function<void(double)>& onProgress) {
  if (!episode.seconds) {
    return {"its broadcast length cannot be read from \"" + episode.broadcastId + "\""};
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
  const bool lasting = cause && IsLastingCause(*cause);

  RecordingOutcome outcome;
  outcome.endedBy = end.passedOn;
  if (end.passedOn) {
    outcome.failure = "the run was ended by signal " + std::to_string(end.passedOn);
  } else if (end.silent) {
    outcome.failure = "the stream stalled: ffmpeg reported no progress for " +
                      std::to_string(tools.stallLimit.count()) + " s";
    outcome.mayPass = true;
  } else if (end.signal) {
    outcome.failure = "ffmpeg was ended by signal " + std::to_string(end.signal);
  } else if (!exitCode) {
    outcome.failure = "ffmpeg could not be run";
  } else if (*exitCode != 0) {
    outcome.failure =
        "ffmpeg ended with exit code " + std::to_string(*exitCode) +
        (cause ? ": " + *cause : " (is the stream reachable and the folder writable?)");
    outcome.mayPass = !lasting;
  } else if (const auto missed = MissedSegments(end.errorOutput)) {
    outcome.failure = missed;
    outcome.mayPass = true;
  } else if (const auto rejection = Verify(tools, temporary, *episode.seconds, outcome.seconds)) {
    outcome.failure = rejection->reason;
    outcome.mayPass = rejection->mayPass && !lasting;
    // ffmpeg ends well after some failures to write, a full disk among them.
    if (cause) *outcome.failure += " (ffmpeg said: " + *cause + ")";
  }
  if (!outcome.failure) {
    try {
      if (replace) {
        std::filesystem::rename(temporary, target);
      } else if (!platform::RenameWithoutReplacing(temporary, target)) {
        outcome.failure = platform::PathToUtf8(target) + " was taken while it was recorded";
        outcome.mayPass = true;
      }
    } catch (const std::system_error& error) {
      outcome.failure = "cannot rename the recording to " + platform::PathToUtf8(target) + ": " +
                        error.code().message();
    }
  }
  std::error_code ignored;
  if (outcome.failure) std::filesystem::remove(temporary, ignored);
  return outcome;
}

}  // namespace record
