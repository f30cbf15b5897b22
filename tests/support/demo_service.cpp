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

DemoCatalogueService::DemoCatalogueService() : service_(LinkDemoStreams().Path()) {
  const fs::path demo = LocalPath(ONDOLIN_DEMO_DIR);
  fs::copy(demo / "new_arrivals.json", service_.Data().Path());
  fs::copy(demo / "series", service_.Data().Path() / "series");
}
