// The folders of a start from the desktop's launcher, which may be anywhere: the
// settings files live where the desktop keeps settings and the recordings where it
// keeps music (platform/user_places.h).
#pragma once

#include <filesystem>
#include <string_view>

namespace settings {

// The option of both programs' command lines that asks for these folders.
inline constexpr std::string_view kUserFoldersOption = "--user-folders";

struct UserFolders {
  std::filesystem::path settings;  // keys.txt, ffmpegdir.txt, cataloguehost.txt
  std::filesystem::path audio;     // where recordings land
};

// The user's settings and music places of this program, both made when missing.
// Throws std::runtime_error naming the folder that cannot be made, or saying which
// place the system does not tell.
UserFolders MakeUserFolders();

}  // namespace settings
