/*
 * Reads a series document in two passes: a walk over the "episodes" array gathers the text members
 * by element index, then each broadcast length is worked out from the gathered identifier.
 */
#include "record/series_episodes.h"

#include "documents/broadcast_duration.h"
#include "documents/document_cursor.h"
#include "documents/episode_members.h"

namespace record {

std::vector<SeriesEpisode> ReadSeriesEpisodes(std::string_view documentText) {
  std::vector<SeriesEpisode> episodes;
  documents::DocumentWalk(documentText, "episodes",
                          [&](documents::DocumentCursor& cursor, size_t element) {
                            // The walk reports single values, so the list grows when a new index
                            // first shows: index 2 with one episode held makes three. The
                            // reference below is taken after resize, which may move the elements.
                            if (episodes.size() <= element) episodes.resize(element + 1);
                            SeriesEpisode& episode = episodes[element];
                            const std::string& key = cursor.Key();
                            if (key == documents::kEpisodeTitle) episode.title = cursor.AsString();
                            if (key == documents::kEpisodeAirDate)
                              episode.airDate = cursor.AsString();
                            if (key == documents::kEpisodeStream)
                              episode.streamUrl = cursor.AsString();
                            if (key == documents::kEpisodeBroadcast)
                              episode.broadcastId = cursor.AsString();
                          });
  // Waits for the end of the walk, since a repeated member may still replace broadcastId.
  for (SeriesEpisode& episode : episodes) {
    try {
      episode.seconds = documents::ParseBroadcastSeconds(episode.broadcastId);
    } catch (const documents::DateTimeConversionError&) {
      // An identifier that does not read costs the episode its length, not the caller the whole
      // document.
      episode.seconds.reset();
    }
  }
  return episodes;
}

}  // namespace record
