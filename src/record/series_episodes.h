// The episodes of a series document as the recorder needs them: each one with its
// own air date, broadcast identifier and broadcast length.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace record {

struct SeriesEpisode {
  std::string title;        // program_title
  std::string airDate;      // onair_date
  std::string streamUrl;    // stream_url
  std::string broadcastId;  // aa_contents_id
  // The broadcast length read from broadcastId; none when its times do not read.
  std::optional<int32_t> seconds;
};

// One episode per element of the "episodes" array, each member taken by the rules
// the window's episode list reads them with (the last of each name met within the
// element). Throws the catalogue reader's errors for a document that is not JSON.
std::vector<SeriesEpisode> ReadSeriesEpisodes(std::string_view documentText);

}  // namespace record
