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

const TempFolder& DemoCatalogueService::LinkDemoStreams(const TempFolder& streams) {
  for (const auto& tone : fs::directory_iterator(fs::path(ONDOLIN_DEMO_DIR) / "streams")) {
    fs::create_directory_symlink(tone.path(), streams.Path() / tone.path().filename());
  }
  return streams;
}

DemoCatalogueService::DemoCatalogueService() : service_(LinkDemoStreams(streams_).Path()) {
  const fs::path demo = ONDOLIN_DEMO_DIR;
  fs::copy(demo / "new_arrivals.json", service_.Data().Path());
  fs::copy(demo / "series", service_.Data().Path() / "series");
}
