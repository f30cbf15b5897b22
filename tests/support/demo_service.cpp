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

DemoCatalogueService::DemoCatalogueService() {
  const fs::path demo = ONDOLIN_DEMO_DIR;
  fs::create_directory(data_.Path() / "streams");
  for (const auto& tone : fs::directory_iterator(demo / "streams")) {
    fs::create_directory_symlink(tone.path(), data_.Path() / "streams" / tone.path().filename());
  }
  service_.emplace(data_.Path(), 0);
  const std::string demoBase = "http://127.0.0.1:8480/streams";
  const std::string base = service_->StreamBase();
  const auto serve = [&](const fs::path& relative) {
    std::string text = ReadFileBytes(demo / relative);
    for (size_t at = text.find(demoBase); at != std::string::npos; at = text.find(demoBase, at)) {
      text.replace(at, demoBase.size(), base);
    }
    data_.Write(relative, text);
  };
  serve("new_arrivals.json");
  for (const auto& series : fs::directory_iterator(demo / "series")) {
    serve(fs::path("series") / series.path().filename());
  }
}
