/*
 * Fills the episode list and reports lines and broadcast lengths to the listener during one
 * document walk, acting on each member as it is met, so the order of members within an element
 * matters.
 */
#include "documents/episode_list.h"

#include "documents/broadcast_duration.h"
#include "documents/document_cursor.h"
#include "documents/episode_members.h"

namespace documents {

void LoadEpisodes(std::string_view documentText, std::vector<Episode>& episodes,
                  EpisodeListener& listener) {
  episodes.clear();
  std::string lineBuffer;  // deliberately not emptied between episodes
  size_t index = 0;
  // Fetched anew for each use, since resize may move the episodes; a first call at index 2 makes
  // three entries.
  const auto episode = [&]() -> Episode& {
    if (episodes.size() <= index) episodes.resize(index + 1);
    return episodes[index];
  };
  DocumentWalk(documentText, "episodes", [&](DocumentCursor& cursor, size_t element) {
    index = element;
    const std::string& key = cursor.Key();
    if (key == kEpisodeTitle) {
      episode().title = cursor.AsStringView();
      lineBuffer = episode().title;
    } else if (key == kEpisodeAirDate) {
      lineBuffer.append(" ").append(cursor.AsStringView());
      // Makes the entry exist before the listener gets a line naming its index.
      episode();
      listener.AddLine({lineBuffer, index});
    } else if (key == kEpisodeStream) {
      episode().streamUrl = cursor.AsStringView();
    } else if (key == kEpisodeBroadcast) {
      listener.SetBroadcastSeconds(ParseBroadcastSeconds(cursor.AsStringView()));
    }
  });
}

}  // namespace documents
