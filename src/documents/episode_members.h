// The names of an episode's members in a series document, which the window's
// episode list, the recorder and the recorder's files all use.
#pragma once

#include <string_view>

namespace documents {

inline constexpr std::string_view kEpisodeTitle = "program_title";
inline constexpr std::string_view kEpisodeAirDate = "onair_date";
inline constexpr std::string_view kEpisodeStream = "stream_url";
inline constexpr std::string_view kEpisodeBroadcast = "aa_contents_id";

}  // namespace documents
