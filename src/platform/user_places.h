// The places where the desktop keeps each user's settings, music and program data,
// with this program's folder in each: the XDG base and user directories on Linux,
// the known folders on Windows. The folders need not exist yet. Each throws
// std::runtime_error when the system does not tell where its place is (on Linux,
// when HOME does not name an absolute folder).
#pragma once

#include <filesystem>
#include <string_view>

namespace platform {

// Where the settings files live: $XDG_CONFIG_HOME/ondolin (~/.config/ondolin) on
// Linux; %APPDATA%\Ondolin, in the roaming application data, on Windows.
std::filesystem::path UserSettingsPlace();

// Where recordings land: the Ondolin folder in the music folder. On Linux the one
// that $XDG_CONFIG_HOME/user-dirs.dirs names, or ~/Music when that names none or
// names the home folder itself (which the XDG user directories read as "none"); on
// Windows the Music known folder.
std::filesystem::path UserMusicPlace();

// The program's own data, such as the recorder's history: $XDG_DATA_HOME/ondolin,
// or ~/.local/share/ondolin when XDG_DATA_HOME is unset, empty or relative, on
// Linux; %LOCALAPPDATA%\Ondolin on Windows, or the local application data's known
// folder when LOCALAPPDATA is unset or relative.
std::filesystem::path UserDataPlace();

// The three places as a user of this system reads them in a program's help: by the
// variables and folders that choose them, not by this user's own folders.
struct UserPlaceNames {
  std::string_view settings;
  std::string_view music;
  std::string_view data;
};
UserPlaceNames DescribeUserPlaces();

}  // namespace platform
