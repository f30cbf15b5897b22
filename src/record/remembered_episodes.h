// What the daily run remembers beside the history, in remembered.jsonl: the series
// it has read, the episodes it passed over when it first read a series, and the
// episodes that failed. One JSON object per line, each with a "kind"; lines of a
// kind this version does not know (a later version's) are kept as they are.
// Replaced whole at every change, under the history's lock.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "catalogue/corner_search.h"
#include "record/history.h"
#include "record/series_episodes.h"

namespace record {

struct RememberedEpisode {
  catalogue::CornerKey series;
  EpisodeKey key;
  std::string title;
  int failedRuns = 0;  // for a failed one: on how many runs
};

class RememberedEpisodes {
 public:
  // Reads file; a missing file remembers nothing. Throws HistoryError naming the
  // first line that is not a JSON object.
  explicit RememberedEpisodes(std::filesystem::path file);
  // What text, the content of file, holds. Throws HistoryError as above.
  RememberedEpisodes(std::filesystem::path file, std::string_view text);

  // Whether the daily run has read the series before.
  bool KnowsSeries(const catalogue::CornerKey& series) const;
  // Whether the episode was passed over when its series was first read.
  bool PassedOver(const EpisodeKey& key) const;
  // Notes the series as read, and the episodes that its first reading passes over.
  void NoteSeries(const catalogue::CornerKey& series, const std::vector<SeriesEpisode>& passedOver);
  // Notes one more run on which episode failed; gives the number of such runs.
  int NoteFailure(const catalogue::CornerKey& series, const SeriesEpisode& episode);
  // Forgets the failures of an episode that has been recorded, or of the series'
  // episodes that it no longer lists; gives those.
  void ForgetFailure(const EpisodeKey& key);
  std::vector<RememberedEpisode> ForgetFailuresNotListed(const catalogue::CornerKey& series,
                                                         const std::vector<SeriesEpisode>& listed);
  const std::vector<RememberedEpisode>& Failures() const { return failed_; }

  // The file's content: every line this version reads, written again, and the lines
  // of other kinds as they were.
  std::string Text() const;
  // Replaces the file durably with Text(). Throws std::system_error.
  void Save() const;

 private:
  std::filesystem::path file_;
  std::vector<catalogue::CornerKey> series_;  // in the file's order, for Text
  std::vector<RememberedEpisode> passedOver_;
  // The keys of series_ and passedOver_, so that a run over many series asks in
  // constant time.
  std::unordered_set<catalogue::CornerKey, catalogue::CornerKeyHash> knownSeries_;
  std::unordered_set<EpisodeKey, EpisodeKeyHash> passedOverKeys_;
  std::vector<RememberedEpisode> failed_;
  std::vector<std::string> otherLines_;  // of kinds this version does not know
};

}  // namespace record
