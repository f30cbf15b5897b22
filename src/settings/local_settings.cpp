#include "settings/local_settings.h"

#include "settings/text_file.h"
#include "catalogue/catalogue_address.h"
#include "platform/platform.h"

namespace settings {

namespace {

std::string ProgramPath(const std::string& folder, const char* program) {
  return folder + platform::PathSeparator() + program;
}

bool HoldsFfmpeg(const std::string& folder) {
  return FileExists(platform::PathFromUtf8(ProgramPath(folder, "ffmpeg") +
                                           std::string(platform::ProgramFileEnding())));
}

}  // namespace

std::string ReadCatalogueHost(const std::filesystem::path& folder) {
  const std::filesystem::path file = folder / "cataloguehost.txt";
  if (!FileExists(file)) return std::string(catalogue::kDefaultCatalogueHost);
  const auto lines = SplitLines(ReadTextByByteOrderMark(file));
  if (lines.empty() || lines.front().empty()) return std::string(catalogue::kDefaultCatalogueHost);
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

ToolPaths DefaultToolPaths(const std::string& fixedFolder) {
  return ToolPaths{ProgramPath(fixedFolder, "ffmpeg"), ProgramPath(fixedFolder, "ffplay")};
}

bool FindFfmpegTools(const std::filesystem::path& workingFolder, const std::string& fixedFolder,
                     ToolPaths& tools) {
  if (HoldsFfmpeg(fixedFolder)) return true;
  const auto file = workingFolder / "ffmpegdir.txt";
  if (!FileExists(file)) return false;
  const std::vector<std::string> lines = SplitLines(ReadTextByByteOrderMark(file));
  if (lines.empty() || !HoldsFfmpeg(lines.front())) return false;
  tools.FfmpegPath = ProgramPath(lines.front(), "ffmpeg");
  tools.FfplayPath = ProgramPath(lines.front(), "ffplay");
  return true;
}

}  // namespace settings
