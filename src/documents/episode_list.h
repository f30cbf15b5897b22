// Reading a series document: its episodes, the lines of the episode list and the
// broadcast length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace documents {

struct Episode {
  std::string title;
  std::string streamUrl;
};

struct EpisodeLine {
  std::string text;
  size_t episode;  // index of the episode in which the line's air date was met
};

class EpisodeListener {
 public:
  virtual ~EpisodeListener() = default;
  virtual void AddLine(EpisodeLine line) = 0;
  virtual void SetBroadcastSeconds(int32_t seconds) = 0;
};

// Walks the "episodes" array one member at a time. "program_title" sets the
// episode's title and starts a new line text; each "onair_date" appends a blank and
// the date to that text and adds it as a line; "stream_url" sets the episode's
// stream; "aa_contents_id" sets the broadcast length. Names match exactly. episodes
// is filled in place as the walk goes, so what was read before an error stays.
void LoadEpisodes(std::string_view documentText, std::vector<Episode>& episodes,
                  EpisodeListener& listener);

}  // namespace documents
