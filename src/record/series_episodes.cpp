#include "record/series_episodes.h"

#include "catalogue/broadcast_duration.h"
#include "catalogue/document_cursor.h"
#include "catalogue/episode_members.h"

namespace record {

std::vector<SeriesEpisode> ReadSeriesEpisodes(std::string_view documentText) {
  std::vector<SeriesEpisode> episodes;
  catalogue::DocumentWalk(documentText, "episodes",
                          [&](catalogue::DocumentCursor& cursor, size_t element) {
                            if (episodes.size() <= element) episodes.resize(element + 1);
                            SeriesEpisode& episode = episodes[element];
                            const std::string& key = cursor.Key();
                            if (key == catalogue::kEpisodeTitle) episode.title = cursor.AsString();
                            if (key == catalogue::kEpisodeAirDate) episode.airDate = cursor.AsString();
                            if (key == catalogue::kEpisodeStream) episode.streamUrl = cursor.AsString();
                            if (key == catalogue::kEpisodeBroadcast) episode.broadcastId = cursor.AsString();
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
