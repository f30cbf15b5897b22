/*
 * Fills the caller's episode vector from the "episodes" array, passing display lines and broadcast
 * lengths to the listener as the members are read, so the order of members in the document
 * matters.
 */
#include "catalogue/episode_list.h"

#include "catalogue/broadcast_duration.h"
#include "catalogue/document_cursor.h"

namespace catalogue {

void LoadEpisodes(std::string_view documentText, std::vector<Episode>& episodes,
                  EpisodeListener& listener) {
  episodes.clear();
  std::string lineBuffer;  // deliberately not emptied between episodes
  size_t index = 0;
  const auto episode = [&]() -> Episode& {
    if (episodes.size() <= index) episodes.resize(index + 1);
    return episodes[index];
  };
  DocumentWalk(documentText, "episodes", [&](DocumentCursor& cursor, size_t element) {
    index = element;
    const std::string& key = cursor.Key();
    if (key == "program_title") {
      episode().title = cursor.AsStringView();
      lineBuffer = episode().title;
    } else if (key == "onair_date") {
      // Appends to whatever the buffer holds: after "News Mon", an episode without a title dated
      // "Tue" gives "News Mon Tue".
      lineBuffer.append(" ").append(cursor.AsStringView());
      // Makes sure the entry exists before the listener receives its index, even when no title
      // came first.
      episode();
      listener.AddLine({lineBuffer, index});
    } else if (key == "stream_url") {
      episode().streamUrl = cursor.AsStringView();
    } else if (key == "aa_contents_id") {
      listener.SetBroadcastSeconds(ParseBroadcastSeconds(cursor.AsStringView()));
    }
  });
}

}  // namespace catalogue
