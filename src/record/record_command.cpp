#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "platform/clock.h"
#include "platform/code_page.h"
#include "platform/files.h"
#include "platform/processes.h"
#include "platform/sleep_lock.h"
#include "record/catalogue_source.h"
#include "record/commands.h"
#include "record/episode_recorder.h"
#include "record/feed_command.h"
#include "record/first_seen.h"
#include "record/history.h"
#include "record/history_lock.h"
#include "record/parts_folder.h"
#include "record/progress.h"
#include "record/recording_check.h"
#include "record/recording_names.h"
#include "record/remembered_episodes.h"
#include "settings/local_settings.h"

namespace record {

namespace {

constexpr int kBarWidth = 30;

// What a run did, for its last line.
struct Tally {
  int recorded = 0;
  int there = 0;                    // chosen, but the history holds them
  std::vector<std::string> failed;  // "title after N attempts"
  int seriesUnread = 0;             // series whose documents could not be read
  // Episodes that failed on earlier runs and are no longer listed: "title".
  std::vector<std::string> givenUp;
};

// The episodes each series read on this run lists.
using Listings =
    std::unordered_map<catalogue::CornerKey, std::unordered_set<EpisodeKey, EpisodeKeyHash>,
                       catalogue::CornerKeyHash>;

// Everything a recording run works with.
struct Run {
  const RecordOptions& options;
  const RecordTools& tools;
  CatalogueSource& source;
  History& history;
  RememberedEpisodes& remembered;
  Console& console;
  Tally& tally;
};

// "2026-12-15T08:00:00Z": ISO 8601 in UTC, to the second.
std::string UtcTimeStamp(std::chrono::system_clock::time_point time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  const std::tm fields = platform::UtcTime(seconds);
  char text[32];
  return std::string(text, std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &fields));
}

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

// The listed episodes that options.choice picks for a series, notes in remembered
// what the daily run passes over on a series' first run.
std::vector<SeriesEpisode> Choose(EpisodeChoice choice, const catalogue::CornerKey& series,
                                  std::vector<SeriesEpisode> listed,
                                  RememberedEpisodes& remembered) {
  if (listed.empty()) return listed;
  if (choice == EpisodeChoice::All) return listed;
  if (choice == EpisodeChoice::Latest || !remembered.KnowsSeries(series)) {
    std::vector<SeriesEpisode> latest{std::move(listed.back())};
    listed.pop_back();
    if (choice == EpisodeChoice::Daily) remembered.NoteSeries(series, listed);
    return latest;
  }
  std::erase_if(
      listed, [&](const SeriesEpisode& episode) { return remembered.PassedOver(KeyOf(episode)); });
  return listed;
}

// The chosen episodes of the matching series that the history lacks. Reports what it
// cannot find and sets failed; throws CatalogueError when the catalogue cannot be
// searched at all.
std::vector<PlannedEpisode> Plan(std::vector<catalogue::KeywordPattern>& keywords,
                                 EpisodeChoice choice, CatalogueSource& source,
                                 const History& history, RememberedEpisodes& remembered,
                                 messages::MessageBoxes& messages, Tally& tally, Listings& listings,
                                 bool& failed) {
  std::vector<PlannedEpisode> planned;
  FirstSeen<catalogue::CornerKey, catalogue::CornerKeyHash> seriesSeen;
  FirstSeen<EpisodeKey, EpisodeKeyHash> episodesPlanned;
  for (catalogue::KeywordPattern& keyword : keywords) {
    const auto matches = source.Search(keyword);
    if (matches.empty()) {
      messages.ShowMessage("no series matches \"" + keyword.Pattern() + "\"");
      failed = true;
    }
    for (const catalogue::CornerEntry& corner : matches) {
      if (!seriesSeen.Take(corner.key)) continue;
      std::vector<SeriesEpisode> episodes;
      try {
        episodes = source.Episodes(corner.key);
      } catch (const CatalogueError& error) {
        // Its episodes are chosen on the next run that reads them.
        messages.ShowMessage(error.what() +
                             std::string("; the series is read again on the next run"));
        ++tally.seriesUnread;
        failed = true;
        continue;
      }
      // Only the daily run keeps what it forgets, and so tells it once.
      for (const RememberedEpisode& gone : remembered.ForgetFailuresNotListed(corner.key, episodes))
        if (choice == EpisodeChoice::Daily) tally.givenUp.push_back(gone.title);
      auto& listed = listings[corner.key];
      for (const SeriesEpisode& episode : episodes) listed.insert(KeyOf(episode));
      for (SeriesEpisode& episode : Choose(choice, corner.key, std::move(episodes), remembered)) {
        const EpisodeKey key = KeyOf(episode);
        if (history.Contains(key)) {
          ++tally.there;
        } else if (episodesPlanned.Take(key)) {
          planned.push_back({corner.key, corner.title, std::move(episode)});
        }
      }
    }
  }
  return planned;
}

// One attempt at a planned episode, showing its progress. The kept file, or none.
std::optional<std::filesystem::path> Attempt(const PlannedEpisode& item, Run& run,
                                             RecordingOutcome& outcome) {
  const SeriesEpisode& episode = item.episode;
  Console& console = run.console;
  const std::optional<RecordingTarget> target =
      ChooseRecordingTarget(run.options.folder, episode, run.history.Entries());
  if (!target) {
    outcome = {"every name for it is taken in " + platform::PathToUtf8(run.options.folder)};
    return std::nullopt;
  }
  const int32_t total = episode.seconds.value_or(0);
  if (!console.terminal) {
    console.out << "recording " << episode.title << " (" << FormatLength(total) << ") to "
                << platform::PathToUtf8(target->file) << std::endl;
  }
  double recorded = 0;
  outcome = RecordEpisode(
      run.tools, item, target->file, target->ownFile,
      [&](double seconds) {
        recorded = seconds;
        if (console.terminal) {
          console.out << '\r' << ProgressLine(episode.title, seconds, total, kBarWidth)
                      << std::flush;
        }
      },
      [&](const std::string& news) {
        if (console.terminal) console.out << '\r';
        console.out << episode.title << ": " << news << std::endl;
      });
  if (console.terminal) {
    const double shown = outcome.failure ? recorded : outcome.seconds;
    console.out << '\r' << ProgressLine(episode.title, shown, total, kBarWidth) << "  "
                << (outcome.failure ? "not kept" : "done") << std::endl;
  }
  if (outcome.failure) return std::nullopt;
  return target->file;
}

// The episode as the catalogue lists it now, for another attempt: its stream may
// have moved. Sets failure when it cannot be read or is gone.
std::optional<SeriesEpisode> ListedAgain(const PlannedEpisode& item, CatalogueSource& source,
                                         RecordingOutcome& outcome) {
  try {
    for (SeriesEpisode& episode : source.Episodes(item.seriesKey)) {
      if (KeyOf(episode) == KeyOf(item.episode)) return std::move(episode);
    }
    outcome = {"it has left the catalogue"};
  } catch (const CatalogueError& error) {
    outcome = {error.what(), true};
  }
  return std::nullopt;
}

// What a failed episode's message promises.
std::string NextTry(EpisodeChoice choice) {
  return std::string("it will be tried again on the next run while it is ") +
         (choice == EpisodeChoice::Latest ? "the latest" : "listed");
}

// "10 s", "0.1 s".
std::string FormatPause(std::chrono::milliseconds pause) {
  char text[32];
  std::snprintf(text, sizeof text, "%g s", static_cast<double>(pause.count()) / 1000);
  return text;
}

// Records one planned episode, with up to options.attempts attempts while its
// failures may pass, the documents read again before each, and adds it to the
// history when it is kept. Gives false when it was not kept.
// A termination signal received during the recording is left in endedBy.
bool RecordPlanned(PlannedEpisode item, Run& run, int& endedBy) {
  Console& console = run.console;
  RecordingOutcome outcome;
  std::optional<std::filesystem::path> kept;
  int attempt = 1;
  for (auto pause = run.options.retryPause;; ++attempt, pause *= 3) {
    std::optional<SeriesEpisode> listed =
        attempt == 1 ? item.episode : ListedAgain(item, run.source, outcome);
    if (listed) {
      item.episode = std::move(*listed);
      kept = Attempt(item, run, outcome);
    }
    endedBy = outcome.endedBy;
    if (kept || !outcome.mayPass || attempt >= run.options.attempts) break;
    console.messages.ShowMessage("attempt " + std::to_string(attempt) + " of " +
                                 std::to_string(run.options.attempts) +
                                 " failed: " + item.episode.title + ": " + *outcome.failure +
                                 "; trying again in " + FormatPause(pause));
    std::this_thread::sleep_for(pause);
  }
  if (!kept && endedBy != 0) {
    console.messages.ShowMessage("not kept: " + item.episode.title + ": " + *outcome.failure);
    return false;
  }
  if (!kept) {
    const std::string attempts =
        std::to_string(attempt) + (attempt == 1 ? " attempt" : " attempts");
    run.tally.failed.push_back(item.episode.title + " after " + attempts);
    int runs = 0;
    if (run.options.choice == EpisodeChoice::Daily) {
      runs = run.remembered.NoteFailure(item.seriesKey, item.episode);
      run.remembered.Save();
    }
    console.messages.ShowMessage(
        "not kept: " + item.episode.title + ": " + *outcome.failure + "; " +
        NextTry(run.options.choice) +
        (runs > 1 ? " (it has failed on " + std::to_string(runs) + " runs)" : ""));
    return false;
  }
  const std::string file = HistoryFileName(*kept);
  const SeriesEpisode& episode = item.episode;
  try {
    run.history.Add({KeyOf(episode), item.series, episode.title, episode.airDate, file,
                     UtcTimeStamp(std::chrono::system_clock::now()), outcome.seconds});
    run.remembered.ForgetFailure(KeyOf(episode));
    run.remembered.Save();
  } catch (const std::system_error& error) {
    console.messages.ShowMessage("recorded " + file +
                                 " but cannot write the history: " + error.what());
    return false;
  }
  ++run.tally.recorded;
  // On a terminal the bar's line has said it all.
  if (!console.terminal) {
    console.out << "recorded " << file << " (" << FormatLength(outcome.seconds) << ")" << std::endl;
  }
  return true;
}

// The run's last line: what was recorded, what was there already, what failed.
std::string TallyLine(const Tally& tally) {
  std::string line = "recorded " + std::to_string(tally.recorded) + ", there already " +
                     std::to_string(tally.there) + ", failed " +
                     std::to_string(tally.failed.size());
  for (size_t i = 0; i < tally.failed.size(); ++i) line += (i == 0 ? ": " : ", ") + tally.failed[i];
  if (tally.seriesUnread > 0) {
    line += "; " + std::to_string(tally.seriesUnread) + " series could not be read";
  }
  for (size_t i = 0; i < tally.givenUp.size(); ++i) {
    line += (i == 0 ? "; given up " + std::to_string(tally.givenUp.size()) + ": " : ", ") +
            tally.givenUp[i] + " (no longer listed)";
  }
  return line;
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
  RecordTools tools;
  if (!options.dryRun) {
    std::optional<RecordTools> found = FindTools(surroundings, console.messages);
    if (!found) return kFailed;
    tools = std::move(*found);
    tools.stallLimit = options.stallLimit;
    tools.connections = options.connections;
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
    RememberedEpisodes remembered(surroundings.historyFolder / "remembered.jsonl");
    CatalogueSource source(settings::ReadCatalogueHost(surroundings.workingFolder));
    Tally tally;
    Listings listings;
    bool failed = false;
    const std::vector<PlannedEpisode> planned =
        Plan(*patterns, options.choice, source, history, remembered, console.messages, tally,
             listings, failed);
    if (!options.dryRun) {
      // An episode that failed for the last time is told once, and the run fails with it.
      failed |= !tally.givenUp.empty();
      // Parts that no run will take up again: their episode is recorded or gone.
      RemoveAbandonedParts(options.folder.empty() ? std::filesystem::path(".") : options.folder,
                           [&](const catalogue::CornerKey& series, const EpisodeKey& episode) {
                             const auto read = listings.find(series);
                             return history.Contains(episode) ||
                                    (read != listings.end() && !read->second.contains(episode));
                           });
    }
    if (!options.dryRun && options.choice == EpisodeChoice::Daily) remembered.Save();
    // Not after a failure: a run that could not see the catalogue does not know.
    if (planned.empty() && !failed) console.out << "nothing new to record" << std::endl;
    Run run{options, tools, source, history, remembered, console, tally};
    // Windows would sleep in the middle of an unattended recording; on Linux the
    // recorder's unit holds logind's lock around the whole run instead.
    std::optional<platform::SleepLock> awake;
    if (!options.dryRun && !planned.empty()) awake.emplace();
    for (const PlannedEpisode& item : planned) {
      if (options.dryRun) {
        const auto target = ChooseRecordingTarget(options.folder, item.episode, history.Entries());
        console.out << "would record " << item.episode.title << " ("
                    << FormatLength(item.episode.seconds.value_or(0)) << ") to "
                    << (target ? platform::PathToUtf8(target->file) : "no free name") << std::endl;
      } else if (int endedBy = 0; !RecordPlanned(item, run, endedBy)) {
        failed = true;
        // ffmpeg has ended and its file is gone: now this run ends as it was told.
        if (endedBy != 0) {
          std::signal(endedBy, SIG_DFL);
          std::raise(endedBy);
        }
      }
    }
    if (tally.recorded > 0 && !RefreshFeed(options.folder, history.Entries(), console)) {
      failed = true;
    }
    if (!options.dryRun) console.out << TallyLine(tally) << std::endl;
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
