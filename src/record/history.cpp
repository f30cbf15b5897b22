/*
 * Turns recordings into JSON lines and back, and keeps the list in memory in step with its file.
 * Construction reads and parses the whole file and fills the key set that lookups use; adding an
 * entry writes the whole list anew and changes memory only after that has succeeded. The file is
 * not read again after construction, so a caller that adds entries must hold the history's lock
 * from before construction until Add returns, or it would write over what another run added.
 */
#include "record/history.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "documents/episode_members.h"
#include "platform/code_page.h"
#include "platform/files.h"
#include "record/json_lines.h"

namespace record {

namespace {

using documents::TokenKind;

constexpr std::string_view kStream = documents::kEpisodeStream;
constexpr std::string_view kBroadcast = documents::kEpisodeBroadcast;
constexpr std::string_view kSeries = "series";
constexpr std::string_view kTitle = "title";
constexpr std::string_view kAirDate = documents::kEpisodeAirDate;
constexpr std::string_view kFile = "file";
constexpr std::string_view kRecordedAt = "recorded_at";
constexpr std::string_view kSeconds = "seconds";

// The entry of one line: an object whose stream and broadcast are texts, each
// member the last of its name; none for anything else. Throws
// documents::JsonReaderError for a line that is not JSON.
std::optional<HistoryEntry> EntryOf(std::string_view line) {
  documents::JsonTokenStream tokens(line);
  if (tokens.Read().kind != TokenKind::ObjectStart) return std::nullopt;
  HistoryEntry entry;
  const std::pair<std::string_view, std::string*> texts[] = {
      {kStream, &entry.key.streamUrl}, {kBroadcast, &entry.key.broadcastId},
      {kSeries, &entry.series},        {kTitle, &entry.title},
      {kAirDate, &entry.airDate},      {kFile, &entry.file},
      {kRecordedAt, &entry.recordedAt}};
  // TextOf gives an empty text for a value that is no string, so only these flags tell an empty
  // text from a missing or wrong one.
  bool streamIsText = false;
  bool broadcastIsText = false;
  for (documents::Token name; (name = tokens.Read()).kind == TokenKind::MemberName;) {
    const documents::Token value = tokens.Read();
    const std::string_view key = tokens.Text(name);
    for (const auto& [field, text] : texts) {
      if (key == field) *text = TextOf(tokens, value);
    }
    if (key == kStream) streamIsText = value.kind == TokenKind::String;
    if (key == kBroadcast) broadcastIsText = value.kind == TokenKind::String;
    if (key == kSeconds) entry.seconds = NumberOf(tokens, value).value_or(0);
    // Moves past a nested value, so that the next token read is a member name or the object's end;
    // members with unknown names are skipped this way too.
    PassOver(tokens, value);
  }
  tokens.Read();  // the end, or the reader's error for what follows the object
  if (!streamIsText || !broadcastIsText) return std::nullopt;
  return entry;
}

}  // namespace

EpisodeKey KeyOf(const SeriesEpisode& episode) { return {episode.streamUrl, episode.broadcastId}; }

std::string HistoryText(const std::vector<HistoryEntry>& entries) {
  std::string text;
  for (const HistoryEntry& entry : entries) {
    text += JsonLine({{kStream, entry.key.streamUrl},
                      {kBroadcast, entry.key.broadcastId},
                      {kSeries, entry.series},
                      {kTitle, entry.title},
                      {kAirDate, entry.airDate},
                      {kFile, entry.file},
                      {kRecordedAt, entry.recordedAt},
                      {kSeconds, entry.seconds}});
  }
  return text;
}

std::string ReadKeptFile(const std::filesystem::path& file) {
  // A missing file is a normal start. One that exists but cannot be opened must throw: taken as
  // empty, it would be replaced by a single entry at the next Add.
  if (!std::filesystem::exists(file)) return {};
  std::ifstream in(file, std::ios::binary);
  if (!in) throw HistoryError("cannot read " + platform::PathToUtf8(file));
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void ReadJsonLines(std::string_view text, std::string_view what,
                   const std::function<bool(std::string_view line)>& take) {
  std::istringstream lines{std::string(text)};
  int number = 0;
  for (std::string line; std::getline(lines, line);) {
    ++number;
    if (line.empty()) continue;
    bool taken = false;
    try {
      taken = take(line);
    } catch (const documents::JsonReaderError&) {
    }
    if (!taken)
      throw HistoryError("line " + std::to_string(number) + " is not " + std::string(what));
  }
}

std::vector<HistoryEntry> ParseHistory(std::string_view text) {
  std::vector<HistoryEntry> entries;
  ReadJsonLines(text, "a recording", [&](std::string_view line) {
    std::optional<HistoryEntry> entry = EntryOf(line);
    if (entry) entries.push_back(std::move(*entry));
    return entry.has_value();
  });
  return entries;
}

History::History(std::filesystem::path file) : file_(std::move(file)) {
  const std::string text = ReadKeptFile(file_);
  try {
    entries_ = ParseHistory(text);
  } catch (const HistoryError& error) {
    throw HistoryError(platform::PathToUtf8(file_) + ": " + error.what());
  }
  for (const HistoryEntry& entry : entries_) keys_.insert(entry.key);
}

bool History::Contains(const EpisodeKey& key) const { return keys_.contains(key); }

void History::Add(HistoryEntry entry) {
  // Works on a copy: when the file cannot be replaced, the exception leaves entries_ and keys_ as
  // they were.
  std::vector<HistoryEntry> entries = entries_;
  entries.push_back(std::move(entry));
  platform::ReplaceFileDurably(file_, HistoryText(entries));
  // entry was moved from above, so its key is taken from the list, before the list is moved in
  // turn.
  keys_.insert(entries.back().key);
  entries_ = std::move(entries);
}

}  // namespace record
