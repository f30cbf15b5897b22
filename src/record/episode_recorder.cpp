/*
 * Records an episode into a temporary file beside the target and gives it the target's name only
 * once the checks have passed. RecordEpisode claims the temporary name, RecordStream chooses
 * between fetched parts and ffmpeg reading the address, and both ways go through Copy, which runs
 * ffmpeg and then has Verify ask ffprobe. Failures travel upwards as RecordingOutcome values,
 * whose mayPass says whether another attempt makes sense. The parts folder is opened inside
 * RecordStream but held by RecordEpisode, because it may go only after the rename has succeeded.
 */
#include "record/episode_recorder.h"

#include <cmath>
#include <set>

#include "documents/broadcast_duration.h"
#include "net/http_error.h"
#include "platform/code_page.h"
#include "platform/files.h"
#include "platform/processes.h"
#include "platform/program_output.h"
#include "platform/termination_watch.h"
#include "playback/program_arguments.h"
#include "record/parts_folder.h"
#include "record/progress.h"
#include "record/recording_check.h"
#include "record/recording_names.h"
#include "record/stream_parts.h"
#include "record/stream_reading.h"

namespace record {

namespace {

namespace fs = std::filesystem;

// Why a finished file is refused. mayPass starts false, so a refusal counts as lasting unless
// Verify finds that audio is missing.
struct Rejection {
  std::string reason;
  bool mayPass = false;
};

// Gives nothing when the file is accepted. The measured length goes out through seconds, even when
// the file is then rejected; it keeps its former value when ffprobe reports no length.
std::optional<Rejection> Verify(const RecordTools& tools, const fs::path& file,
                                int32_t broadcastSeconds, double& seconds) {
  std::vector<std::string> arguments = ProbeArguments();
  arguments.push_back(platform::PathToUtf8(file));
  std::string output;
  const auto exitCode = platform::RunProgramReadingOutput(
                            {tools.ffprobe, arguments, playback::JoinArguments(arguments), true},
                            [&](std::string_view piece) { output += piece; })
                            .exitCode;
  // No exit code means that the program did not run at all, which is kept apart from ffprobe
  // running and failing on the file.
  if (!exitCode) return Rejection{"ffprobe could not be run"};
  const auto probed = ParseProbeOutput(output);
  if (*exitCode != 0 || !probed) return Rejection{"ffprobe cannot read the recording"};
  // The audio's own length wins over the general one: with 3600 s in seconds and 3590 s in
  // audioSeconds, 3590 is handed on. Without audioSeconds it is 3600.
  if (probed->seconds) seconds = probed->audioSeconds.value_or(*probed->seconds);
  const auto reason = RejectionReason(*probed, broadcastSeconds);
  if (!reason) return std::nullopt;
  // The reason is compared with the one MissingAudio gives for the same probe. Only when they are
  // equal is another attempt worthwhile; any other reason is taken to come back with the same
  // stream.
  return Rejection{*reason, reason == MissingAudio(*probed, broadcastSeconds)};
}

// ffmpeg's copy into temporary with arguments, and ffprobe's word on it.
RecordingOutcome Copy(const RecordTools& tools, const std::vector<std::string>& arguments,
                      const fs::path& temporary, int32_t broadcastSeconds,
                      const std::function<void(double)>& onProgress) {
  // Receives ffmpeg's standard output piece by piece, where the -progress pipe:1 of
  // TaggedRecordArguments sends the report.
  ProgressReader progress(onProgress);
  const platform::ProgramEnd end = platform::RunProgramReadingOutput(
      {tools.ffmpeg, arguments, playback::JoinArguments(arguments), true},
      [&](std::string_view piece) { progress.Feed(piece); }, tools.stallLimit);
  const std::optional<int> exitCode = end.exitCode;
  // Read whatever the exit code is, since the last branch below also uses it after an exit code of
  // 0. Without a cause, lasting is false and a failed run counts as one that may pass.
  const std::optional<std::string> cause = ErrorCause(end.errorOutput);
  const bool lasting = cause && IsLastingCause(*cause);

  RecordingOutcome outcome;
  outcome.endedBy = end.passedOn;
  // The order of these branches decides which explanation wins. A signal passed on to ffmpeg comes
  // first, as it would otherwise be reported as a stall or an ffmpeg failure; mayPass stays false,
  // so that a run told to end is not taken for one to repeat.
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
    // ffmpeg can end with code 0 although it stepped over segments, so its warnings are searched
    // before ffprobe is asked. The segments may be there at the next attempt.
    outcome.failure = missed;
    outcome.mayPass = true;
  } else if (const auto rejection = Verify(tools, temporary, broadcastSeconds, outcome.seconds)) {
    outcome.failure = rejection->reason;
    // Both must agree: audio missing because the disk is full looks like a short stream to Verify,
    // but the lasting cause from ffmpeg's errors rules out another attempt.
    outcome.mayPass = rejection->mayPass && !lasting;
    // ffmpeg ends well after some failures to write, a full disk among them.
    if (cause) *outcome.failure += " (ffmpeg said: " + *cause + ")";
  }
  return outcome;
}

// Fetches the segments that the parts folder lacks, and the keys. The outcome's
// failure when one could not be fetched, or the run was told to end.
RecordingOutcome FetchParts(net::StreamFetcher& fetcher, const FetchableStream& stream,
                            const fs::path& parts, const std::function<void(double)>& onProgress) {
  const documents::MediaPlaylist& playlist = stream.playlist;
  // Key files are named by the key's index, which must match its place in keyAddresses. One that
  // exists is kept from an earlier attempt and not fetched again.
  for (size_t i = 0; i < playlist.keys.size(); ++i) {
    const fs::path file = parts / KeyFileName(i);
    if (fs::exists(file)) continue;
    try {
      const std::string key = fetcher.GetText(stream.keyAddresses[i]).body;
      // An AES-128 key has 16 bytes. An answer of another size, such as an error page, must not be
      // stored, because the exists check above would accept it at every later attempt.
      if (key.size() != 16) return {"key " + playlist.keys[i].uri + " is not 16 bytes", true};
      platform::ReplaceFileDurably(file, key);
    } catch (const net::HttpError& error) {
      return {"key " + playlist.keys[i].uri + " could not be fetched: " + error.ClassName(), true};
    }
  }
  // requests leaves out the segments already in the folder, so its indexes differ from the
  // playlist's and segmentOf leads back. With segments 0 to 4 of which 1 and 3 are present,
  // segmentOf is {0, 2, 4}, and a failure with index 1 concerns segment 2.
  std::vector<net::SegmentRequest> requests;
  std::vector<size_t> segmentOf;  // of each request
  std::set<fs::path> encrypted;   // the parts that are, whose start cannot be read
  // Seconds of audio in the folder, counting parts from earlier attempts as well as those that
  // arrive now.
  double landed = 0;
  for (size_t i = 0; i < playlist.segments.size(); ++i) {
    const documents::PlaylistSegment& segment = playlist.segments[i];
    const fs::path file = parts / PartName(i, segment.uri);
    if (fs::exists(file)) {
      landed += segment.seconds;
      continue;
    }
    std::optional<std::pair<uint64_t, uint64_t>> range;
    if (segment.range) range.emplace(segment.range->offset, segment.range->length);
    requests.push_back({stream.segmentAddresses[i], range, file});
    segmentOf.push_back(i);
    if (segment.key) encrypted.insert(file);
  }
  // Reported before the first request so that a resumed recording starts from what it has: 100
  // parts of 6 s each begin at 600 rather than 0.
  onProgress(landed);
  // Must exist before FetchAll starts, whose last callback asks it whether to go on; once a signal
  // has arrived the callback gives false.
  const platform::TerminationWatch watch;
  const std::vector<net::SegmentFailure> failures = fetcher.FetchAll(
      requests,
      [&](const net::SegmentRequest& request, std::string_view firstBytes) {
        return PartStartProblem(platform::PathToUtf8(request.file.filename()), firstBytes,
                                encrypted.contains(request.file));
      },
      [&](size_t index) {
        landed += playlist.segments[segmentOf[index]].seconds;
        onProgress(landed);
      },
      [&] { return watch.Received() == 0; });
  RecordingOutcome outcome;
  // Looked at before the failures: a fetch cut short can leave segments unfetched, and reporting
  // these could mark a run that was told to end as worth repeating.
  if (const int signal = watch.Received()) {
    outcome.failure = "the run was ended by signal " + std::to_string(signal);
    outcome.endedBy = signal;
  } else if (!failures.empty()) {
    // Only the first failure is described, and its reason alone decides mayPass. The count before
    // it is set against the whole playlist, not against the requests of this attempt.
    const net::SegmentFailure& first = failures.front();
    const documents::PlaylistSegment& segment = playlist.segments[segmentOf[first.index]];
    outcome.failure =
        std::to_string(failures.size()) + " of " + std::to_string(playlist.segments.size()) +
        " segments could not be fetched; segment " + std::to_string(segment.sequence) + " (" +
        segment.uri + ") after " + std::to_string(first.tries) + " tries: " + first.reason;
    outcome.mayPass = !IsLastingCause(first.reason);
  }
  return outcome;
}

// The same stallLimit serves the segment requests here and the silence of ffmpeg in Copy, so both
// ways of reading a stream give up after the same wait.
net::StreamLimits Limits(const RecordTools& tools) {
  net::StreamLimits limits;
  limits.stallTimeout = tools.stallLimit;
  limits.connections = tools.connections;
  return limits;
}

// Records the stream from its parts: fetches what the parts folder lacks, then
// has ffmpeg copy the audio from there, and holds the result to the playlist.
RecordingOutcome RecordFromParts(const RecordTools& tools, net::StreamFetcher& fetcher,
                                 const FetchableStream& stream, const PartsFolder& parts,
                                 const std::vector<std::string>& arguments,
                                 const fs::path& temporary, int32_t broadcastSeconds,
                                 const std::function<void(double)>& onProgress) {
  // A failed or interrupted fetch returns before ffmpeg starts, as the local playlist would name
  // parts that are not there.
  RecordingOutcome outcome = FetchParts(fetcher, stream, parts.Path(), onProgress);
  if (outcome.failure) return outcome;
  // ffmpeg's progress is dropped because FetchParts has already reported the seconds up to the
  // end; passing it on would make the display start again.
  outcome = Copy(tools, arguments, temporary, broadcastSeconds, [](double) {});
  // A second check besides the one in Verify, which only knows the broadcast's length. Were the
  // allowed difference 10 s, a playlist of 3600 s copied to 3585 s would be 15 s off and fail
  // here, even if Verify had accepted it.
  const double total = stream.playlist.TotalSeconds();
  if (!outcome.failure &&
      std::abs(outcome.seconds - total) > AllowedStreamDifference(stream.playlist)) {
    outcome.failure = "the recording holds " + FormatLength(outcome.seconds) + " of the " +
                      FormatLength(total) + " its playlist lists";
    outcome.mayPass = true;
  }
  return outcome;
}

// Reads the stream and records it into temporary: from parts it fetches into the
// parts folder (left in parts), or else through ffmpeg reading the address.
RecordingOutcome RecordStream(const RecordTools& tools, const PlannedEpisode& item,
                              int32_t broadcastSeconds, const fs::path& temporary,
                              std::optional<PartsFolder>& parts,
                              const std::function<void(double)>& onProgress,
                              const std::function<void(const std::string&)>& tell) {
  const SeriesEpisode& episode = item.episode;
  net::StreamFetcher fetcher(std::nullopt, Limits(tools));
  const StreamReading reading = ReadStream(fetcher, episode.streamUrl);
  // The reading is taken as one of three: a failure, a stream to fetch, or neither. In the last
  // case fallback is dereferenced, so ReadStream has to give a reason whenever it gives no stream
  // and no failure.
  if (reading.failure) return {*reading.failure, true};
  if (!reading.stream) {
    tell("ffmpeg reads the stream itself: " + *reading.fallback);
    return Copy(tools,
                TaggedRecordArguments(item.series, episode,
                                      playback::StreamInput(episode.streamUrl), temporary),
                temporary, broadcastSeconds, onProgress);
  }
  const FetchableStream& stream = *reading.stream;
  if (stream.variant) tell("the stream's variant " + *stream.variant);
  // The playlist may be mended by the next attempt.
  if (const auto problem = PlaylistProblem(stream.playlist, broadcastSeconds))
    return {*problem, true};
  try {
    // Emplaced in the caller's optional so that the folder outlives this function. Parts are named
    // by their position in the playlist, so those of a different playlist would not line up; the
    // signature tells Open which playlist they belong to.
    parts.emplace(PartsFolder::Open(temporary.parent_path(), item.seriesKey, KeyOf(episode),
                                    PartsSignature(stream.playlist)));
    if (parts->Resumed()) tell("going on with the parts fetched before");
    const fs::path local = parts->Path() / "local.m3u8";
    // Written anew at each attempt, also over resumed parts. It may name parts not fetched yet,
    // since ffmpeg opens it only after FetchParts has succeeded.
    platform::ReplaceFileDurably(local, LocalPlaylist(stream.playlist));
    return RecordFromParts(
        tools, fetcher, stream, *parts,
        TaggedRecordArguments(item.series, episode, LocalPlaylistInput(local), temporary),
        temporary, broadcastSeconds, onProgress);
  } catch (const std::system_error& error) {
    // The try block spans RecordFromParts too, so a system error while a key is stored also ends
    // here. A lasting cause rules out another attempt.
    return {"cannot keep the stream's parts beside the recording: " + error.code().message(),
            !IsLastingCause(error.code().message())};
  }
}

}  // namespace

// Each tag is a single argument of the form key=value. ffmpeg splits it at the first equals sign,
// so a title may hold spaces and further equals signs.
std::vector<std::string> TaggedRecordArguments(const std::string& series,
                                               const SeriesEpisode& episode,
                                               const std::vector<std::string>& input,
                                               const fs::path& temporary) {
  std::vector<std::string> options{"-progress", "pipe:1",
                                   "-metadata", "title=" + episode.title,
                                   "-metadata", "album=" + series,
                                   "-metadata", "comment=" + episode.airDate,
                                   "-metadata", "episode_id=" + episode.broadcastId};
  // Music players sort by the date tag, so it holds the start date in ISO 8601.
  if (const auto date = documents::ParseBroadcastStartDate(episode.broadcastId)) {
    // When the identifier yields no start date the tag is left out, rather than written empty.
    options.insert(options.end(), {"-metadata", "date=" + *date});
  }
  // Warnings name the segments that ffmpeg steps over: MissedSegments reads them.
  return playback::CopyAudioArguments(input, platform::PathToUtf8(temporary), "warning", options);
}

// ffmpeg applies an option to the input that follows it, so -allowed_extensions has to stand
// before -i.
std::vector<std::string> LocalPlaylistInput(const fs::path& playlist) {
  // The keys' file ending is no media one, which ffmpeg refuses unless told.
  return {"-allowed_extensions", "ALL", "-i", platform::PathToUtf8(playlist)};
}

RecordingOutcome RecordEpisode(const RecordTools& tools, const PlannedEpisode& item,
                               const fs::path& target, bool replace,
                               const std::function<void(double)>& onProgress,
                               const std::function<void(const std::string&)>& tell) {
  const SeriesEpisode& episode = item.episode;
  // The length is what Verify measures against, so nothing is fetched without it. mayPass keeps
  // its default of false, since the identifier will read the same next time.
  if (!episode.seconds) {
    return {"its broadcast length cannot be read from \"" + episode.broadcastId + "\""};
  }
  RemoveLeftovers(target.parent_path());
  // Made first, so that another run sees the name claimed before this one fetches.
  const fs::path temporary = TemporaryPath(target);
  try {
    // The empty file also shows, before anything is fetched, whether the folder can be written to.
    platform::ReplaceFileDurably(temporary, "");
  } catch (const std::system_error& error) {
    return {"cannot write beside " + platform::PathToUtf8(target) + ": " + error.code().message(),
            !IsLastingCause(error.code().message())};
  }
  // Stays empty when ffmpeg reads the address itself or the stream fails before its folder is
  // opened.
  std::optional<PartsFolder> parts;
  RecordingOutcome outcome =
      RecordStream(tools, item, *episode.seconds, temporary, parts, onProgress, tell);
  if (!outcome.failure) {
    try {
      // With replace the rename takes the place of a file at target. Without it a false result
      // means that the name is taken, and the finished recording is given up rather than the other
      // file overwritten.
      if (replace) {
        fs::rename(temporary, target);
      } else if (!platform::RenameWithoutReplacing(temporary, target)) {
        outcome.failure = platform::PathToUtf8(target) + " was taken while it was recorded";
        outcome.mayPass = true;
      }
    } catch (const std::system_error& error) {
      // mayPass stays false here: a rename that the system refuses is treated as lasting.
      outcome.failure = "cannot rename the recording to " + platform::PathToUtf8(target) + ": " +
                        error.code().message();
    }
  }
  std::error_code ignored;
  // After a successful rename nothing is left under the temporary name. An error in removing it is
  // dropped so that the outcome keeps the failure that matters.
  if (outcome.failure) fs::remove(temporary, ignored);
  try {
    // Comes after the rename, as a failure up to that point leaves the parts for the next attempt
    // to resume from.
    if (!outcome.failure && parts) parts->Remove();
  } catch (const fs::filesystem_error&) {
    // A later run removes what is left, the episode being recorded.
  }
  return outcome;
}

}  // namespace record
