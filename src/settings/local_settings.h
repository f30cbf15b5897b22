// What the program learns about its surroundings at start-up: the catalogue's
// host, VLC's install folder, the keyword list and where ffmpeg and ffplay are.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/program_places.h"

namespace settings {

// The first line of cataloguehost.txt in folder (host, optionally with :port),
// read by its byte-order mark; the catalogue's default host when the file is
// missing or names nothing.
std::string ReadCatalogueHost(const std::filesystem::path& folder);

// VLC's install folder from the machine-wide settings, in the system's code page;
// empty text when VLC is not registered. Where no VLC settings exist at all, the
// folder in which the dynamic linker finds vlcLibrary (none on Windows).
std::string ReadVlcInstallDir(std::string_view vlcLibrary = platform::VlcModuleFile());

// How much of keys.txt is read: a list far longer than anyone picks from would
// only hold up the start.
inline constexpr size_t kMaxKeywords = 10'000;
inline constexpr size_t kMaxKeywordBytes = 1 << 20;

struct KeywordList {
  std::vector<std::string> keywords;
  bool cut = false;  // the file held more than the limits let through
};

// The lines of keys.txt in folder (UTF-8, a byte-order mark skipped), at most
// kMaxKeywords of them from its first kMaxKeywordBytes bytes; none when there is no
// such file. Throws std::runtime_error when it cannot be read.
std::optional<KeywordList> ReadKeywordList(const std::filesystem::path& folder);

struct ToolPaths {
  std::string FfmpegPath;  // full path of ffmpeg, without the file ending
  std::string FfplayPath;  // full path of ffplay, without the file ending
  std::string FfplayParams = "-loglevel quiet ";
  std::string FfprobePath;  // full path of ffprobe, beside ffmpeg, without the file ending
};

// The folder where ffmpeg is looked for first: the platform's fixed folder, or the
// folder ONDOLIN_FIXED_FFMPEG_FOLDER names, for machines that keep ffmpeg elsewhere
// (and for tests without one).
std::string FixedFfmpegFolder();

// The defaults: ffmpeg, ffplay and ffprobe in fixedFolder.
ToolPaths DefaultToolPaths(const std::string& fixedFolder);

// Looks for ffmpeg in fixedFolder, then in the folder named by the first line of
// ffmpegdir.txt in workingFolder; ffplay and ffprobe are taken from the same folder.
// Updates tools and returns true when found; leaves them at their defaults and
// returns false otherwise.
bool FindFfmpegTools(const std::filesystem::path& workingFolder, const std::string& fixedFolder,
                     ToolPaths& tools);

}  // namespace settings
