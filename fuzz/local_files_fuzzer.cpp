// The readers of the working folder's files over arbitrary file contents: the input
// is written as keys.txt, cataloguehost.txt and ffmpegdir.txt, and every reader
// must give UTF-8 text; read as user-dirs.dirs, it names an absolute folder or none.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xdg_user_dirs_linux.h"
#include "settings/local_settings.h"
#include "settings/text_file.h"
#include "fuzz_checks.h"
#include "support/temp_folder.h"

namespace {

void RequireUtf8Lines(const std::vector<std::string>& lines, const char* what) {
  for (const std::string& line : lines) RequireUtf8(line, what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const TempFolder folder;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto file = folder.Write("keys.txt", bytes);
  folder.Write("cataloguehost.txt", bytes);
  folder.Write("ffmpegdir.txt", bytes);

  RequireUtf8(settings::ReadTextByByteOrderMark(file), "Text read by its byte-order mark");
  RequireUtf8(settings::ReadUtf8TextHead(file, settings::kMaxKeywordBytes).text,
              "Text read as UTF-8");
  if (const auto keywords = settings::ReadKeywordList(folder.Path())) {
    RequireUtf8Lines(keywords->keywords, "A keyword line");
  }
  RequireUtf8(settings::ReadCatalogueHost(folder.Path()), "The catalogue host");
  const std::string userDirs = settings::ReadUtf8TextHead(file, settings::kMaxKeywordBytes).text;
  if (const auto music = platform::UserDirectory(userDirs, "XDG_MUSIC_DIR", "/home/h")) {
    if (!music->starts_with('/')) {
      std::fprintf(stderr, "The music folder is not absolute\n");
      std::abort();
    }
    RequireUtf8(*music, "The music folder");
  }
  settings::ToolPaths tools = settings::DefaultToolPaths("/nonexistent-ondolin-tools");
  if (settings::FindFfmpegTools(folder.Path(), "/nonexistent-ondolin-tools", tools)) {
    RequireUtf8(tools.FfmpegPath, "The ffmpeg path");
    RequireUtf8(tools.FfplayPath, "The ffplay path");
  }
  return 0;
}
