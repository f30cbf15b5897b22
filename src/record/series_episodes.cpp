#include "record/series_episodes.h"

#include "catalogue/broadcast_duration.h"
#include "catalogue/document_cursor.h"

namespace record {

std::vector<SeriesEpisode> ReadSeriesEpisodes(std::string_view documentText) {
  std::vector<SeriesEpisode> episodes;
  catalogue::DocumentWalk(documentText, "episodes",
                          [&](catalogue::DocumentCursor& cursor, size_t element) {
                            if (episodes.size() <= element) episodes.resize(element + 1);
                            SeriesEpisode& episode = episodes[element];
                            const std::string& key = cursor.Key();
                            if (key == "program_title") episode.title = cursor.AsString();
                            if (key == "onair_date") episode.airDate = cursor.AsString();
                            if (key == "stream_url") episode.streamUrl = cursor.AsString();
                            if (key == "aa_contents_id") episode.broadcastId = cursor.AsString();
                          });
  for (SeriesEpisode& episode : episodes) {
    try {
      episode.seconds = catalogue::ParseBroadcastSeconds(episode.broadcastId);
    } catch (const catalogue::DateTimeConversionError&) {
      episode.seconds.reset();
    }
  }
  return episodes;
}

}  // namespace record
