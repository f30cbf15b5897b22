// The folders of a start from the desktop's launcher, which may be anywhere: the
// settings files live where the desktop keeps settings and the recordings where it
// keeps music (the XDG base and user directories).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace settings {

// The option of both programs' command lines that asks for these folders.
inline constexpr std::string_view kUserFoldersOption = "--user-folders";

struct UserFolders {
  std::filesystem::path settings;  // keys.txt, ffmpegdir.txt, cataloguehost.txt
  std::filesystem::path audio;     // where recordings land
};

// The folder that a line NAME="..." of user-dirs.dirs gives, as the XDG user
// directories write it ("$HOME/Music", "$HOME", or an absolute path, with \" \\ \$
// and \` escaped); none when the text has no such line or it gives no absolute
// folder. The last line for name wins.
std::optional<std::string> UserDirectory(std::string_view userDirsText, std::string_view name,
                                         std::string_view home);

// $XDG_CONFIG_HOME/ondolin (~/.config/ondolin), and the Ondolin folder in the music
// folder of $XDG_CONFIG_HOME/user-dirs.dirs, or in ~/Music when that names none or
// names the home folder itself (which the XDG user directories read as "none").
// Throws std::runtime_error when HOME is not set.
UserFolders FindUserFolders();

// The program's own data, such as the recorder's history: $XDG_DATA_HOME/ondolin,
// or ~/.local/share/ondolin when XDG_DATA_HOME is unset, empty or relative. Throws
// std::runtime_error when HOME is not set.
std::filesystem::path FindDataFolder();

// FindUserFolders, with both folders made when missing. Throws std::runtime_error
// naming the folder that cannot be made.
UserFolders MakeUserFolders();

}  // namespace settings
