// The program's data, which live for the whole run: the catalogue documents and
// tables of the last search and load, the episode being started, the tool paths and
// the current VLC player.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/corner_search.h"
#include "documents/episode_list.h"
#include "playback/vlc_player.h"
#include "settings/local_settings.h"

namespace app {

struct ModuleState {
  std::string CatalogueHost;

  // The new-arrivals document, downloaded once per run by the first search that succeeds.
  std::string NewArrivalsText;
  bool NewArrivalsLoaded = false;
  std::vector<catalogue::CornerEntry> CornerTable;  // the matches of the last search

  std::string SeriesAddress;  // in the system's code page
  std::string SeriesText;
  std::vector<documents::Episode> EpisodeTable;
  int32_t BroadcastSeconds = 0;

  // The episode being started, as its list line's episode carries them.
  std::string SelectedStreamAddress;
  std::string SelectedTitle;

  settings::ToolPaths Tools;

  std::string RecordParams;  // ffmpeg's parameter text at the latest Record start

  playback::CurrentVlcPlayer CurrentPlayer;
};

}  // namespace app
