// What has been recorded: one small file of JSON lines, one line per kept
// recording, replaced as a whole at every change so that it is never half written.
#pragma once

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "record/series_episodes.h"

namespace record {

// What tells an episode from another: its broadcast identifier, the catalogue's
// stable name for it, where it has one; its stream address only where it has none,
// as an address changes when the catalogue moves or re-encodes a stream.
struct EpisodeKey {
  std::string streamUrl;
  std::string broadcastId;
  bool operator==(const EpisodeKey& other) const {
    if (broadcastId.empty() && other.broadcastId.empty()) return streamUrl == other.streamUrl;
    return broadcastId == other.broadcastId;
  }
};

// Equal keys name the same episode by the same one of their two parts.
struct EpisodeKeyHash {
  size_t operator()(const EpisodeKey& key) const {
    if (key.broadcastId.empty()) return std::hash<std::string>()(key.streamUrl);
    return ~std::hash<std::string>()(key.broadcastId);
  }
};

EpisodeKey KeyOf(const SeriesEpisode& episode);

struct HistoryEntry {
  EpisodeKey key;
  std::string series;
  std::string title;
  std::string airDate;
  std::string file;        // absolute path of the recording
  std::string recordedAt;  // when it was kept, ISO 8601 in UTC
  double seconds = 0;      // its length as ffprobe measured it
};

class HistoryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The text of a file the recorder keeps beside the history; empty for a missing
// file. Throws HistoryError.
std::string ReadKeptFile(const std::filesystem::path& file);
// Hands take each non-empty line of text, a file of JSON lines. Throws HistoryError
// "line N is not " + what for the first line that take refuses (returns false for,
// or throws the JSON reader's error for).
void ReadJsonLines(std::string_view text, std::string_view what,
                   const std::function<bool(std::string_view line)>& take);

std::string HistoryText(const std::vector<HistoryEntry>& entries);
// Throws HistoryError naming the first line that is not an entry.
std::vector<HistoryEntry> ParseHistory(std::string_view text);

class History {
 public:
  // Reads file; a missing file is an empty history. Throws HistoryError.
  explicit History(std::filesystem::path file);

  bool Contains(const EpisodeKey& key) const;
  // Adds entry and replaces the file durably. Throws std::system_error.
  void Add(HistoryEntry entry);
  const std::vector<HistoryEntry>& Entries() const { return entries_; }

 private:
  std::filesystem::path file_;
  std::vector<HistoryEntry> entries_;
  std::unordered_set<EpisodeKey, EpisodeKeyHash> keys_;  // of entries_, for Contains
};

}  // namespace record
