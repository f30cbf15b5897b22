/*
 * Holds the known series, the passed-over episodes and the failed episodes in memory, read from
 * JSON lines by the constructor and written back whole by Save. LineOf turns a line into a record,
 * its kind decides which list takes it, and Text writes the lists out again. The Note and Forget
 * methods change memory only, so a change lasts only if Save follows. The two key sets mirror
 * their lists and must grow with them: the sets answer questions, the lists keep the order for
 * writing.
 */
#include "record/remembered_episodes.h"

#include <algorithm>

#include "documents/episode_members.h"
#include "platform/code_page.h"
#include "platform/files.h"
#include "record/json_lines.h"

namespace record {

namespace {

using documents::TokenKind;

// Reading and writing share these names. With one changed, that member would go unread in files
// already written and its field would keep its default.
constexpr std::string_view kKind = "kind";
constexpr std::string_view kSite = "series_site_id";
constexpr std::string_view kCorner = "corner_site_id";
constexpr std::string_view kStream = documents::kEpisodeStream;
constexpr std::string_view kBroadcast = documents::kEpisodeBroadcast;
constexpr std::string_view kTitle = "title";
constexpr std::string_view kFailedRuns = "failed_runs";

// A changed value here would send the old lines of that kind to otherLines_, written back but no
// longer understood.
constexpr std::string_view kSeriesKind = "series";
constexpr std::string_view kPassedOverKind = "passed_over";
constexpr std::string_view kFailedKind = "failed";

// A line before its kind is judged; for a series line only episode.series is used.
struct Line {
  std::string kind;
  RememberedEpisode episode;
};

// The members of one line, each the last of its name; none for a line that is not
// an object. Throws documents::JsonReaderError for a line that is not JSON.
std::optional<Line> LineOf(std::string_view text) {
  documents::JsonTokenStream tokens(text);
  if (tokens.Read().kind != TokenKind::ObjectStart) return std::nullopt;
  Line line;
  RememberedEpisode& episode = line.episode;
  // The pointers lead into line, which stays in place until the loop is done. A member that is
  // missing leaves its string empty.
  const std::pair<std::string_view, std::string*> texts[] = {
      {kKind, &line.kind},
      {kSite, &episode.series.siteId},
      {kCorner, &episode.series.cornerSiteId},
      {kStream, &episode.key.streamUrl},
      {kBroadcast, &episode.key.broadcastId},
      {kTitle, &episode.title}};
  for (documents::Token name; (name = tokens.Read()).kind == TokenKind::MemberName;) {
    const documents::Token value = tokens.Read();
    const std::string_view key = tokens.Text(name);
    for (const auto& [field, member] : texts) {
      if (key == field) *member = TextOf(tokens, value);
    }
    if (key == kFailedRuns) {
      // Clamped before the cast, since a double beyond int's range has no defined conversion: -3
      // gives 0, 2.9 gives 2, 1e12 gives 1000000. A value that NumberOf cannot give counts as one
      // run.
      episode.failedRuns =
          static_cast<int>(std::clamp(NumberOf(tokens, value).value_or(1), 0.0, 1e6));
    }
    // The loop next expects a member name of this same object, so a nested array or object has to
    // be behind the stream by then.
    PassOver(tokens, value);
  }
  tokens.Read();  // the end, or the reader's error for what follows the object
  return line;
}

std::string EpisodeLine(std::string_view kind, const RememberedEpisode& episode) {
  std::vector<JsonMember> members{{kKind, kind},
                                  {kSite, episode.series.siteId},
                                  {kCorner, episode.series.cornerSiteId},
                                  {kStream, episode.key.streamUrl},
                                  {kBroadcast, episode.key.broadcastId},
                                  {kTitle, episode.title}};
  // Only failed lines carry the count; for a passed-over episode it means nothing.
  if (kind == kFailedKind)
    members.push_back({kFailedRuns, static_cast<double>(episode.failedRuns)});
  return JsonLine(std::move(members));
}

}  // namespace

RememberedEpisodes::RememberedEpisodes(std::filesystem::path file)
    : RememberedEpisodes(file, ReadKeptFile(file)) {}

RememberedEpisodes::RememberedEpisodes(std::filesystem::path file, std::string_view text)
    : file_(std::move(file)) {
  try {
    ReadJsonLines(text, "a remembered episode", [&](std::string_view lineText) {
      std::optional<Line> line = LineOf(lineText);
      // Refuses a line that is JSON but no object, such as "[1]".
      if (!line) return false;
      if (line->kind == kSeriesKind) {
        knownSeries_.insert(line->episode.series);
        series_.push_back(line->episode.series);
      } else if (line->kind == kPassedOverKind) {
        // The key is copied into the set before the episode is moved away on the next line.
        passedOverKeys_.insert(line->episode.key);
        passedOver_.push_back(std::move(line->episode));
      } else if (line->kind == kFailedKind) {
        failed_.push_back(std::move(line->episode));
      } else {
        // The line break is put back here because Text joins these lines with nothing between
        // them.
        otherLines_.push_back(std::string(lineText) + '\n');
      }
      return true;
    });
  } catch (const HistoryError& error) {
    // Adds the path, which ReadJsonLines is not given.
    throw HistoryError(platform::PathToUtf8(file_) + ": " + error.what());
  }
}

bool RememberedEpisodes::KnowsSeries(const catalogue::CornerKey& series) const {
  return knownSeries_.contains(series);
}

bool RememberedEpisodes::PassedOver(const EpisodeKey& key) const {
  return passedOverKeys_.contains(key);
}

void RememberedEpisodes::NoteSeries(const catalogue::CornerKey& series,
                                    const std::vector<SeriesEpisode>& passedOver) {
  // The list grows only when the set did, so noting a series twice writes it once.
  if (knownSeries_.insert(series).second) series_.push_back(series);
  for (const SeriesEpisode& episode : passedOver) {
    // An episode already passed over keeps the series and title it was first noted with. This also
    // runs for a series known before.
    if (passedOverKeys_.insert(KeyOf(episode)).second)
      passedOver_.push_back({series, KeyOf(episode), episode.title});
  }
}

// Counts calls, so it must be called at most once per run for an episode. The search goes by key
// alone: the first call gives 1, the next 2, with the first title kept.
int RememberedEpisodes::NoteFailure(const catalogue::CornerKey& series,
                                    const SeriesEpisode& episode) {
  const auto known = std::find_if(failed_.begin(), failed_.end(),
                                  [&](const auto& failed) { return failed.key == KeyOf(episode); });
  if (known != failed_.end()) return ++known->failedRuns;
  failed_.push_back({series, KeyOf(episode), episode.title, 1});
  return 1;
}

void RememberedEpisodes::ForgetFailure(const EpisodeKey& key) {
  std::erase_if(failed_, [&](const RememberedEpisode& failed) { return failed.key == key; });
}

// Failures of other series stay untouched. An empty listed forgets every failure of this series,
// so a reading that did not succeed must not be passed as an empty list.
std::vector<RememberedEpisode> RememberedEpisodes::ForgetFailuresNotListed(
    const catalogue::CornerKey& series, const std::vector<SeriesEpisode>& listed) {
  std::unordered_set<EpisodeKey, EpisodeKeyHash> listedKeys;
  for (const SeriesEpisode& episode : listed) listedKeys.insert(KeyOf(episode));
  std::vector<RememberedEpisode> forgotten;
  std::erase_if(failed_, [&](RememberedEpisode& failed) {
    if (failed.series != series || listedKeys.contains(failed.key)) return false;
    forgotten.push_back(std::move(failed));
    return true;
  });
  return forgotten;
}

// Groups the lines by kind whatever their order in the file was. That loses nothing for the
// constructor, which sorts them by kind again; within a kind the order stays.
std::string RememberedEpisodes::Text() const {
  std::string text;
  for (const catalogue::CornerKey& series : series_) {
    text +=
        JsonLine({{kKind, kSeriesKind}, {kSite, series.siteId}, {kCorner, series.cornerSiteId}});
  }
  for (const RememberedEpisode& episode : passedOver_)
    text += EpisodeLine(kPassedOverKind, episode);
  for (const RememberedEpisode& episode : failed_) text += EpisodeLine(kFailedKind, episode);
  for (const std::string& line : otherLines_) text += line;
  return text;
}

// Writes only what this object holds, so a line added to the file since the constructor read it
// would be lost; the history's lock has to span both.
void RememberedEpisodes::Save() const { platform::ReplaceFileDurably(file_, Text()); }

}  // namespace record
