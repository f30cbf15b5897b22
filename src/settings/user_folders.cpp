#include "settings/user_folders.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

#include "platform/code_page.h"
#include "settings/text_file.h"

namespace settings {

namespace {

// user-dirs.dirs is a handful of lines; a file far longer is not one.
constexpr size_t kMaxUserDirsBytes = 64 * 1024;

std::string_view SkipBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  return text;
}

// The quoted value of "NAME = "value"" on line, escapes undone.
std::optional<std::string> QuotedValue(std::string_view line, std::string_view name) {
  line = SkipBlanks(line);
  if (!line.starts_with(name)) return std::nullopt;
  line = SkipBlanks(line.substr(name.size()));
  if (!line.starts_with('=')) return std::nullopt;
  line = SkipBlanks(line.substr(1));
  if (!line.starts_with('"')) return std::nullopt;
  std::string value;
  for (size_t i = 1; i < line.size(); ++i) {
    if (line[i] == '"') return value;
    if (line[i] == '\\' && i + 1 < line.size()) ++i;
    value += line[i];
  }
  return std::nullopt;  // no closing quote
}

std::filesystem::path AbsoluteVariable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return {};
  const std::filesystem::path path = platform::PathFromUtf8(value);
  return path.is_absolute() ? path : std::filesystem::path();  // relative ones are ignored
}

bool SameFolder(const std::filesystem::path& a, const std::filesystem::path& b) {
  return (a / "").lexically_normal() == (b / "").lexically_normal();
}

void MakeFolder(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    throw std::runtime_error("Cannot make the folder \"" + platform::PathToUtf8(folder) + "\". " +
                             error.message());
  }
}

std::filesystem::path HomeFolder() {
  std::filesystem::path home = AbsoluteVariable("HOME");
  if (home.empty()) throw std::runtime_error("HOME does not name the home folder.");
  return home;
}

// The XDG base folder that variable names, or else fallback below the home.
std::filesystem::path BaseFolder(const char* variable, const std::filesystem::path& fallback) {
  const std::filesystem::path named = AbsoluteVariable(variable);
  return named.empty() ? HomeFolder() / fallback : named;
}

}  // namespace

std::optional<std::string> UserDirectory(std::string_view userDirsText, std::string_view name,
                                         std::string_view home) {
  std::optional<std::string> folder;
  for (const std::string& line : SplitLines(std::string(userDirsText))) {
    std::optional<std::string> value = QuotedValue(line, name);
    if (!value) continue;
    if (value->starts_with("$HOME") && (value->size() == 5 || (*value)[5] == '/')) {
      folder = std::string(home) + value->substr(5);
    } else if (value->starts_with('/')) {
      folder = std::move(value);
    }
  }
  return folder;
}

UserFolders FindUserFolders() {
  const std::filesystem::path home = HomeFolder();
  const std::filesystem::path config = BaseFolder("XDG_CONFIG_HOME", ".config");

  std::filesystem::path music = home / "Music";
  const std::filesystem::path userDirs = config / "user-dirs.dirs";
  if (FileExists(userDirs)) {
    const std::string text = ReadUtf8TextHead(userDirs, kMaxUserDirsBytes).text;
    const auto named = UserDirectory(text, "XDG_MUSIC_DIR", platform::PathToUtf8(home));
    if (named && !SameFolder(platform::PathFromUtf8(*named), home)) {
      music = platform::PathFromUtf8(*named);
    }
  }
  return {config / "ondolin", music / "Ondolin"};
}

std::filesystem::path FindDataFolder() {
  return BaseFolder("XDG_DATA_HOME", std::filesystem::path(".local") / "share") / "ondolin";
}

UserFolders MakeUserFolders() {
  UserFolders folders = FindUserFolders();
  MakeFolder(folders.settings);
  MakeFolder(folders.audio);
  return folders;
}

}  // namespace settings
