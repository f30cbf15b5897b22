#include <algorithm>
#include <chrono>
#include <csignal>
#include <ctime>
#include <system_error>

#include "platform/clock.h"
#include "platform/code_page.h"
#include "platform/files.h"
#include "platform/processes.h"
#include "record/catalogue_source.h"
#include "record/commands.h"
#include "record/episode_recorder.h"
#include "record/history.h"
#include "record/progress.h"
#include "record/recording_check.h"
#include "settings/local_settings.h"

namespace record {

namespace {

constexpr int kBarWidth = 30;

struct PlannedEpisode {
  std::string series;
  SeriesEpisode episode;
};

// "2026-12-15T08:00:00Z": ISO 8601 in UTC, to the second.
std::string UtcTimeStamp(std::chrono::system_clock::time_point time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  const std::tm fields = platform::UtcTime(seconds);
  char text[32];
  return std::string(text, std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &fields));
}

EpisodeKey KeyOf(const SeriesEpisode& episode) { return {episode.streamUrl, episode.broadcastId}; }

// The keywords of the arguments, or else every non-empty line of keys.txt.
std::vector<std::string> Keywords(const RecordOptions& options, const Surroundings& surroundings,
                                  messages::MessageBoxes& messages) {
  if (!options.keywords.empty()) return options.keywords;
  std::vector<std::string> keywords;
  auto list = settings::ReadKeywordList(surroundings.workingFolder);
  if (!list) return keywords;
  if (list->cut) {
    messages.ShowMessage("keys.txt holds more keywords than the " +
                         std::to_string(settings::kMaxKeywords) +
                         " read from its start; the rest are left out");
  }
  for (std::string& line : list->keywords) {
    if (!line.empty()) keywords.push_back(std::move(line));
  }
  return keywords;
}

std::optional<RecordTools> FindTools(const Surroundings& surroundings,
                                     messages::MessageBoxes& messages) {
  settings::ToolPaths paths = settings::DefaultToolPaths(surroundings.fixedFfmpegFolder);
  if (!settings::FindFfmpegTools(surroundings.workingFolder, surroundings.fixedFfmpegFolder,
                                 paths)) {
    messages.ShowMessage("ffmpeg is not in " + surroundings.fixedFfmpegFolder +
                         " nor in a folder named by ffmpegdir.txt in " +
                         platform::PathToUtf8(surroundings.workingFolder));
    return std::nullopt;
  }
  const std::filesystem::path ffprobe =
      platform::PathFromUtf8(paths.FfprobePath + std::string(platform::ProgramFileEnding()));
  if (!std::filesystem::is_regular_file(ffprobe)) {
    messages.ShowMessage("ffprobe, which checks the recordings, is not beside ffmpeg in " +
                         platform::PathToUtf8(ffprobe.parent_path()));
    return std::nullopt;
  }
  return RecordTools{paths.FfmpegPath, paths.FfprobePath, {}};
}

// The history's lock, waiting while another run holds it. Throws std::system_error.
platform::FileLock LockHistory(const std::filesystem::path& folder,
                               messages::MessageBoxes& messages) {
  const std::filesystem::path lockFile = folder / "history.lock";
  std::optional<platform::FileLock> lock = platform::FileLock::Take(lockFile, false);
  if (lock) return std::move(*lock);
  messages.ShowMessage("another ondolin-record run is recording; waiting for it to end");
  return std::move(*platform::FileLock::Take(lockFile, true));
}

// The episodes of the matching series that the history lacks. Reports what it
// cannot find and sets failed; throws CatalogueError when the catalogue cannot be
// searched at all.
std::vector<PlannedEpisode> Plan(std::vector<catalogue::KeywordPattern>& keywords, bool all,
                                 CatalogueSource& source, const History& history,
                                 messages::MessageBoxes& messages, bool& failed) {
  std::vector<PlannedEpisode> planned;
  std::vector<catalogue::CornerKey> seriesSeen;
  for (catalogue::KeywordPattern& keyword : keywords) {
    const auto matches = source.Search(keyword);
    if (matches.empty()) {
      messages.ShowMessage("no series matches \"" + keyword.Pattern() + "\"");
      failed = true;
    }
    for (const catalogue::CornerEntry& corner : matches) {
      if (std::find(seriesSeen.begin(), seriesSeen.end(), corner.key) != seriesSeen.end()) continue;
      seriesSeen.push_back(corner.key);
      std::vector<SeriesEpisode> episodes;
      try {
        episodes = source.Episodes(corner.key);
      } catch (const CatalogueError& error) {
        messages.ShowMessage(error.what());
        failed = true;
        continue;
      }
      if (!all && episodes.size() > 1) episodes.erase(episodes.begin(), episodes.end() - 1);
      for (SeriesEpisode& episode : episodes) {
        const bool known = history.Contains(KeyOf(episode)) ||
                           std::any_of(planned.begin(), planned.end(), [&](const auto& other) {
                             return KeyOf(other.episode) == KeyOf(episode);
                           });
        if (!known) planned.push_back({corner.title, std::move(episode)});
      }
    }
  }
  return planned;
}

// Records one planned episode, showing its progress, and adds it to the history
// when it is kept. Gives false when it was not kept.
// A termination signal received during the recording is left in endedBy.
bool RecordPlanned(const PlannedEpisode& item, const RecordTools& tools,
                   const std::filesystem::path& folder, History& history, Console& console,
                   int& endedBy) {
  const SeriesEpisode& episode = item.episode;
  const std::filesystem::path target = RecordingPath(folder, episode.title);
  const int32_t total = episode.seconds.value_or(0);
  if (!console.terminal) {
    console.out << "recording " << episode.title << " (" << FormatLength(total) << ") to "
                << platform::PathToUtf8(target) << std::endl;
  }
  double recorded = 0;
  const RecordingOutcome outcome =
      RecordEpisode(tools, item.series, episode, target, [&](double seconds) {
        recorded = seconds;
        if (console.terminal) {
          console.out << '\r' << ProgressLine(episode.title, seconds, total, kBarWidth)
                      << std::flush;
        }
      });
  if (console.terminal) {
    const double shown = outcome.failure ? recorded : outcome.seconds;
    console.out << '\r' << ProgressLine(episode.title, shown, total, kBarWidth) << "  "
                << (outcome.failure ? "not kept" : "done") << std::endl;
  }
  endedBy = outcome.endedBy;
  if (outcome.failure) {
    console.messages.ShowMessage("not kept: " + episode.title + ": " + *outcome.failure +
                                 "; it will be tried again on the next run");
    return false;
  }
  const std::filesystem::path file = std::filesystem::absolute(target).lexically_normal();
  try {
    history.Add({KeyOf(episode), item.series, episode.title, episode.airDate,
                 platform::PathToUtf8(file), UtcTimeStamp(std::chrono::system_clock::now()),
                 outcome.seconds});
  } catch (const std::system_error& error) {
    console.messages.ShowMessage("recorded " + platform::PathToUtf8(file) +
                                 " but cannot write the history: " + error.what());
    return false;
  }
  // On a terminal the bar's line has said it all.
  if (!console.terminal) {
    console.out << "recorded " << platform::PathToUtf8(file) << " ("
                << FormatLength(outcome.seconds) << ")" << std::endl;
  }
  return true;
}

}  // namespace

int RecordCommand(const RecordOptions& options, const Surroundings& surroundings,
                  Console& console) {
  const std::vector<std::string> keywords = Keywords(options, surroundings, console.messages);
  if (keywords.empty()) {
    console.messages.ShowMessage("no keyword given, and no keyword in keys.txt in " +
                                 platform::PathToUtf8(surroundings.workingFolder));
    return kBadUsage;
  }
  std::optional<std::vector<catalogue::KeywordPattern>> patterns =
      CompileKeywords(keywords, console.messages);
  if (!patterns) return kBadUsage;
  std::optional<RecordTools> tools;
  if (!options.dryRun) {
    tools = FindTools(surroundings, console.messages);
    if (!tools) return kFailed;
    tools->stallLimit = options.stallLimit;
  }
  try {
    // A dry run changes nothing, so it needs no lock.
    std::optional<platform::FileLock> lock;
    if (!options.dryRun) {
      std::filesystem::create_directories(surroundings.historyFolder);
      if (!options.folder.empty()) std::filesystem::create_directories(options.folder);
      lock.emplace(LockHistory(surroundings.historyFolder, console.messages));
    }
    History history(surroundings.historyFolder / "history.jsonl");
    CatalogueSource source(settings::ReadCatalogueHost(surroundings.workingFolder));
    bool failed = false;
    const std::vector<PlannedEpisode> planned =
        Plan(*patterns, options.all, source, history, console.messages, failed);
    // Not after a failure: a run that could not see the catalogue does not know.
    if (planned.empty() && !failed) console.out << "nothing new to record" << std::endl;
    for (const PlannedEpisode& item : planned) {
      if (options.dryRun) {
        console.out << "would record " << item.episode.title << " ("
                    << FormatLength(item.episode.seconds.value_or(0)) << ") to "
                    << RecordingPath(options.folder, item.episode.title).string() << std::endl;
      } else if (int endedBy = 0;
                 !RecordPlanned(item, *tools, options.folder, history, console, endedBy)) {
        failed = true;
        // ffmpeg has ended and its file is gone: now this run ends as it was told.
        if (endedBy != 0) {
          std::signal(endedBy, SIG_DFL);
          std::raise(endedBy);
        }
      }
    }
    return failed ? kFailed : kDone;
  } catch (const CatalogueError& error) {
    console.messages.ShowMessage(error.what());
  } catch (const HistoryError& error) {
    console.messages.ShowMessage(error.what());
  } catch (const std::system_error& error) {
    console.messages.ShowMessage(error.what());
  }
  return kFailed;
}

}  // namespace record
