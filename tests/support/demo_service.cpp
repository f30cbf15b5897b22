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
  const std::string demoBase = "http://127.0.0.1:8480/streams";
  const auto serve = [&](const fs::path& relative) {
    std::string text = ReadFileBytes(demo / relative);
    for (size_t at = text.find(demoBase); at != std::string::npos; at = text.find(demoBase, at)) {
      text.replace(at, demoBase.size(), service_.StreamBase());
    }
    service_.Data().Write(relative, text);
  };
  serve("new_arrivals.json");
  for (const auto& series : fs::directory_iterator(demo / "series")) {
    serve(fs::path("series") / series.path().filename());
  }
}
