/*
 * Carries out the recorder's search, episodes and history commands: each prints one line per
 * result, tab-separated or as JSON, and returns an exit code. Search and episodes read through a
 * CatalogueSource for the host set in the working folder, history reads history.jsonl. Errors from
 * keywords, catalogue and history are caught here and shown through console.messages instead of
 * console.out.
 */
#include "record/commands.h"

#include <algorithm>

#include "catalogue/keyword_pattern.h"
#include "documents/episode_members.h"
#include "record/catalogue_source.h"
#include "record/first_seen.h"
#include "record/history.h"
#include "record/json_lines.h"
#include "record/recording_check.h"
#include "settings/local_settings.h"

namespace record {

std::optional<std::vector<catalogue::KeywordPattern>> CompileKeywords(
    const std::vector<std::string>& keywords, messages::MessageBoxes& messages) {
  std::vector<catalogue::KeywordPattern> patterns;
  for (const std::string& keyword : keywords) {
    try {
      // The result of the match is not needed. Compiling now brings a bad pattern to light here
      // and not halfway through a listing.
      patterns.emplace_back(keyword).Matches("");  // compiles it
    } catch (const catalogue::KeywordError& error) {
      messages.ShowMessage("bad keyword \"" + keyword + "\": " + error.what());
      // The first bad keyword ends the check; those after it are not looked at.
      return std::nullopt;
    }
  }
  return patterns;
}

int SearchCommand(const std::vector<std::string>& keywords, bool json,
                  const Surroundings& surroundings, Console& console) {
  if (keywords.empty()) {
    console.messages.ShowMessage("search needs at least one keyword");
    return kBadUsage;
  }
  // Done before the source is used, so a bad keyword costs no download.
  std::optional<std::vector<catalogue::KeywordPattern>> patterns =
      CompileKeywords(keywords, console.messages);
  if (!patterns) return kBadUsage;
  CatalogueSource source(settings::ReadCatalogueHost(surroundings.workingFolder));
  // Shared by all keywords, so a series is listed once, under the first keyword that finds it. If
  // one keyword finds series 1 and 2 and the next 2 and 3, the output is 1, 2, 3.
  FirstSeen<catalogue::CornerKey, catalogue::CornerKeyHash> listed;
  try {
    for (catalogue::KeywordPattern& pattern : *patterns) {
      // The first search downloads the new arrivals; later keywords reuse the document the source
      // holds.
      for (const catalogue::CornerEntry& corner : source.Search(pattern)) {
        if (!listed.Take(corner.key)) continue;
        if (json) {
          console.out << JsonLine({{"title", corner.title},
                                   {"site_id", corner.key.siteId},
                                   {"corner_site_id", corner.key.cornerSiteId}});
        } else {
          console.out << corner.title << '\t' << corner.key.siteId << '\t'
                      << corner.key.cornerSiteId << '\n';
        }
      }
    }
  } catch (const CatalogueError& error) {
    console.messages.ShowMessage(error.what());
    // Lines already printed for earlier keywords stand, and the exit code tells that the listing
    // is not complete.
    return kFailed;
  }
  console.out.flush();
  if (listed.Empty()) {
    std::string quoted;
    // Keywords a and b come out as "a", "b": the comma is left out while quoted is still empty.
    for (const std::string& keyword : keywords)
      quoted += (quoted.empty() ? "\"" : ", \"") + keyword + "\"";
    console.messages.ShowMessage("no series matches " + quoted);
  }
  return listed.Empty() ? kFailed : kDone;
}

int EpisodesCommand(const std::string& siteId, const std::string& cornerSiteId, bool json,
                    const Surroundings& surroundings, Console& console) {
  CatalogueSource source(settings::ReadCatalogueHost(surroundings.workingFolder));
  std::vector<SeriesEpisode> episodes;
  try {
    // The whole list is read before the first line is printed, so a failure leaves no partial
    // output.
    episodes = source.Episodes({siteId, cornerSiteId});
  } catch (const CatalogueError& error) {
    console.messages.ShowMessage(error.what());
    return kFailed;
  }
  // A series without episodes prints nothing and still ends in kDone, unlike a search without
  // matches.
  for (const SeriesEpisode& episode : episodes) {
    if (json) {
      std::vector<JsonMember> members{{"title", episode.title},
                                      {documents::kEpisodeAirDate, episode.airDate},
                                      {documents::kEpisodeStream, episode.streamUrl},
                                      {documents::kEpisodeBroadcast, episode.broadcastId}};
      // An unknown length leaves the member out of the JSON; the plain listing shows "?" in its
      // column.
      if (episode.seconds) members.push_back({"seconds", static_cast<double>(*episode.seconds)});
      console.out << JsonLine(std::move(members));
    } else {
      console.out << episode.title << '\t' << episode.airDate << '\t' << episode.streamUrl << '\t'
                  << (episode.seconds ? FormatLength(*episode.seconds) : "?") << '\n';
    }
  }
  console.out.flush();
  return kDone;
}

int HistoryCommand(bool json, const Surroundings& surroundings, Console& console) {
  try {
    const History history(surroundings.historyFolder / "history.jsonl");
    if (json) console.out << HistoryText(history.Entries());
    if (json) return kDone;
    for (const HistoryEntry& entry : history.Entries()) {
      console.out << entry.recordedAt << '\t' << FormatLength(entry.seconds) << '\t' << entry.file
                  << '\t' << entry.title << '\n';
    }
  } catch (const HistoryError& error) {
    console.messages.ShowMessage(error.what());
    return kFailed;
  }
  console.out.flush();
  return kDone;
}

}  // namespace record
