#include "settings/local_settings.h"

#include <cstdlib>

#include "documents/catalogue_address.h"
#include "platform/code_page.h"
#include "platform/machine_settings.h"
#include "platform/modules.h"
#include "platform/processes.h"
#include "platform/program_places.h"
#include "settings/text_file.h"

namespace settings {

namespace {

std::string ProgramPath(const std::string& folder, const char* program) {
  return folder + platform::PathSeparator() + program;
}

bool HoldsFfmpeg(const std::string& folder) {
  return FileExists(platform::PathFromUtf8(ProgramPath(folder, "ffmpeg") +
                                           std::string(platform::ProgramFileEnding())));
}

// The tools of folder.
ToolPaths ToolsIn(const std::string& folder) {
  ToolPaths tools;
  tools.FfmpegPath = ProgramPath(folder, "ffmpeg");
  tools.FfplayPath = ProgramPath(folder, "ffplay");
  tools.FfprobePath = ProgramPath(folder, "ffprobe");
  return tools;
}

}  // namespace

std::string ReadCatalogueHost(const std::filesystem::path& folder) {
  const std::filesystem::path file = folder / "cataloguehost.txt";
  if (!FileExists(file)) return std::string(documents::kDefaultCatalogueHost);
  const auto lines = SplitLines(ReadTextByByteOrderMark(file));
  if (lines.empty() || lines.front().empty()) return std::string(documents::kDefaultCatalogueHost);
  return lines.front();
}

std::string ReadVlcInstallDir(std::string_view vlcLibrary) {
  std::optional<std::string> folder = platform::ReadMachineSetting("VideoLAN", "VLC", "InstallDir");
  if (!folder) folder = platform::LibraryFolder(std::string(vlcLibrary));
  return platform::ToSystemCodePage(*folder);
}

std::optional<KeywordList> ReadKeywordList(const std::filesystem::path& folder) {
  const auto file = folder / "keys.txt";
  if (!FileExists(file)) return std::nullopt;
  const TextHead head = ReadUtf8TextHead(file, kMaxKeywordBytes);
  KeywordList list{SplitLines(head.text, kMaxKeywords + 1), head.cut};
  if (list.keywords.size() > kMaxKeywords) {
    list.keywords.resize(kMaxKeywords);
    list.cut = true;
  }
  return list;
}

std::string FixedFfmpegFolder() {
  const char* folder = std::getenv("ONDOLIN_FIXED_FFMPEG_FOLDER");
  return folder != nullptr && *folder != '\0' ? folder : platform::FixedFfmpegFolder();
}

ToolPaths DefaultToolPaths(const std::string& fixedFolder) { return ToolsIn(fixedFolder); }

bool FindFfmpegTools(const std::filesystem::path& workingFolder, const std::string& fixedFolder,
                     ToolPaths& tools) {
  if (HoldsFfmpeg(fixedFolder)) return true;
  const auto file = workingFolder / "ffmpegdir.txt";
  if (!FileExists(file)) return false;
  const std::vector<std::string> lines = SplitLines(ReadTextByByteOrderMark(file));
  if (lines.empty() || !HoldsFfmpeg(lines.front())) return false;
  const ToolPaths found = ToolsIn(lines.front());
  tools.FfmpegPath = found.FfmpegPath;
  tools.FfplayPath = found.FfplayPath;
  tools.FfprobePath = found.FfprobePath;
  return true;
}

}  // namespace settings
