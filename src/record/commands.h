// The recorder's commands. Each gives its exit code: kDone, kFailed when something
// asked for could not be done, kBadUsage for arguments that ask for nothing sensible.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/keyword_pattern.h"
#include "record/console.h"

namespace record {

// The keywords compiled, or none when one of them is not a valid pattern, which
// messages is told.
std::optional<std::vector<catalogue::KeywordPattern>> CompileKeywords(
    const std::vector<std::string>& keywords, messages::MessageBoxes& messages);

// Prints the series that keywords match: title, site id and corner site id.
int SearchCommand(const std::vector<std::string>& keywords, bool json,
                  const Surroundings& surroundings, Console& console);

// Prints a series' episodes: title, air date, stream address and broadcast length.
int EpisodesCommand(const std::string& siteId, const std::string& cornerSiteId, bool json,
                    const Surroundings& surroundings, Console& console);

// Which listed episodes of a series a run records, of those the history lacks.
enum class EpisodeChoice {
  // The daily run: on the series' first run its last listed episode, the others
  // remembered as passed over; on later runs every listed episode but those, so
  // that an episode first listed after the first run, or one that failed, is
  // recorded while it is listed, whatever is newer.
  Daily,
  Latest,  // the last listed episode
  All,     // every listed episode
};

struct RecordOptions {
  std::vector<std::string> keywords;  // none: the lines of keys.txt
  EpisodeChoice choice = EpisodeChoice::Daily;
  bool dryRun = false;                   // tell what would be recorded, record nothing
  std::filesystem::path folder;          // where recordings go; empty: the working folder
  std::chrono::seconds stallLimit{120};  // see RecordTools
  int connections = 8;                   // see RecordTools
  // Attempts at an episode whose failure may pass; each pause before the next is
  // three times the one before.
  int attempts = 3;
  std::chrono::milliseconds retryPause{10'000};
};

// Records the chosen episodes of every matching series that the history lacks.
int RecordCommand(const RecordOptions& options, const Surroundings& surroundings, Console& console);

// Prints the history: when, to which file, with which measured length.
int HistoryCommand(bool json, const Surroundings& surroundings, Console& console);

}  // namespace record
