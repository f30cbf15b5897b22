#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "platform/code_page.h"
#include "platform/user_places.h"
#include "platform/xdg_user_dirs_linux.h"
#include "text/split.h"
#include "text/utf8.h"

namespace platform {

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
  const std::filesystem::path path = PathFromUtf8(value);
  return path.is_absolute() ? path : std::filesystem::path();  // relative ones are ignored
}

bool SameFolder(const std::filesystem::path& a, const std::filesystem::path& b) {
  return (a / "").lexically_normal() == (b / "").lexically_normal();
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

std::filesystem::path ConfigFolder() { return BaseFolder("XDG_CONFIG_HOME", ".config"); }

// The start of the file as UTF-8: a value cut short at its end lacks its closing
// quote, which no line that counts does. Empty when there is no such file.
std::string ReadUserDirs(const std::filesystem::path& file) {
  std::ifstream stream(file, std::ios::binary);
  std::string bytes(kMaxUserDirsBytes, '\0');
  stream.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(stream.gcount()));
  return text::ValidUtf8(bytes);
}

}  // namespace

// A line may end in CR LF: the value ends at its closing quote.
std::optional<std::string> UserDirectory(std::string_view userDirsText, std::string_view name,
                                         std::string_view home) {
  std::optional<std::string> folder;
  for (const std::string_view line : text::SplitAt(userDirsText, '\n')) {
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

std::filesystem::path UserSettingsPlace() { return ConfigFolder() / "ondolin"; }

std::filesystem::path UserMusicPlace() {
  const std::filesystem::path home = HomeFolder();
  const std::string userDirs = ReadUserDirs(ConfigFolder() / "user-dirs.dirs");
  const auto named = UserDirectory(userDirs, "XDG_MUSIC_DIR", PathToUtf8(home));
  if (named && !SameFolder(PathFromUtf8(*named), home)) return PathFromUtf8(*named) / "Ondolin";
  return home / "Music" / "Ondolin";
}

std::filesystem::path UserDataPlace() {
  return BaseFolder("XDG_DATA_HOME", std::filesystem::path(".local") / "share") / "ondolin";
}

UserPlaceNames DescribeUserPlaces() {
  return {"$XDG_CONFIG_HOME/ondolin (~/.config/ondolin)",
          "the music folder's Ondolin folder (~/Music/Ondolin)",
          "$XDG_DATA_HOME/ondolin (~/.local/share/ondolin)"};
}

}  // namespace platform
