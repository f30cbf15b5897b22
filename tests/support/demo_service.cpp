/*
 * Fills a service's data and streams folders from the demo and edits its JSON documents as plain
 * text. Values are put in unescaped, so titles, addresses and ids must hold no quotes or
 * backslashes.
 */
#include "support/demo_service.h"

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

std::string ReadFileBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

const TempFolder& DemoCatalogueService::LinkDemoStreams() {
  for (const auto& tone : fs::directory_iterator(LocalPath(ONDOLIN_DEMO_DIR) / "streams")) {
    links_.emplace_back(tone.path(), streams_.Path() / tone.path().filename());
  }
  return streams_;
}

// Members are initialised in declaration order, so streams_ and links_ exist when LinkDemoStreams
// fills them, and the links are there before service_ is built. The documents follow, since they
// need its data folder.
DemoCatalogueService::DemoCatalogueService() : service_(LinkDemoStreams().Path()) {
  const fs::path demo = LocalPath(ONDOLIN_DEMO_DIR);
  fs::copy(demo / "new_arrivals.json", service_.Data().Path());
  fs::copy(demo / "series", service_.Data().Path() / "series");
}

void DemoCatalogueService::AddCorner(const std::string& title, const std::string& siteId) const {
  std::string corners = ReadFileBytes(service_.Data().Path() / "new_arrivals.json");
  const std::string opening = "\"corners\": [";
  // The new corner goes first in the list. The opening must stand in the file exactly as spelled
  // here, and a corner must already follow it, because the inserted text ends in a comma.
  corners.insert(corners.find(opening) + opening.size(),
                 R"({"id": 999, "title": ")" + title +
                     R"(", "a": "", "b": "", "c": "", "d": "", "series_site_id": ")" + siteId +
                     R"(", "corner_site_id": "99"}, )");
  service_.Data().Write("new_arrivals.json", corners);
}

void DemoCatalogueService::SetEpisodes(const std::string& siteId,
                                       const std::vector<Episode>& episodes) const {
  std::string list;
  for (const Episode& episode : episodes) {
    list += std::string(list.empty() ? "" : ", ") + R"({"program_title": ")" + episode.title +
            R"(", "onair_date": "2025年5月1日", "stream_url": ")" + episode.streamUrl +
            R"(", "aa_contents_id": ")" + episode.broadcastId + R"("})";
  }
  service_.Data().Write("series/" + siteId + "_99.json", R"({"episodes": [)" + list + "]}");
}
