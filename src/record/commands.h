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

// False, with a message naming it, when a keyword is not a valid pattern.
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

struct RecordOptions {
  std::vector<std::string> keywords;     // none: the lines of keys.txt
  bool all = false;                      // every listed episode, not only the last
  bool dryRun = false;                   // tell what would be recorded, record nothing
  std::filesystem::path folder;          // where recordings go; empty: the working folder
  std::chrono::seconds stallLimit{120};  // see RecordTools
};

// Records the chosen episodes of every matching series that the history lacks.
int RecordCommand(const RecordOptions& options, const Surroundings& surroundings, Console& console);

// Prints the history: when, to which file, with which measured length.
int HistoryCommand(bool json, const Surroundings& surroundings, Console& console);

}  // namespace record
