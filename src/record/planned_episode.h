// An episode a run has chosen to record, with the series it belongs to.
#pragma once

#include <string>

#include "catalogue/corner_search.h"
#include "record/series_episodes.h"

namespace record {

struct PlannedEpisode {
  catalogue::CornerKey seriesKey;
  std::string series;  // the series' title
  SeriesEpisode episode;
};

}  // namespace record
