/*
 * Asks the platform for both places before making either, so a failed lookup leaves no new folder
 * behind. If the second folder cannot be made, the first one stays.
 */
#include "settings/user_folders.h"

#include <stdexcept>
#include <system_error>

#include "platform/code_page.h"
#include "platform/user_places.h"

namespace settings {

namespace {

void MakeFolder(const std::filesystem::path& folder) {
  std::error_code error;
  // Missing parents are made too, and a folder that already exists is no error.
  std::filesystem::create_directories(folder, error);
  if (error) {
    throw std::runtime_error("Cannot make the folder \"" + platform::PathToUtf8(folder) + "\". " +
                             error.message());
  }
}

}  // namespace

UserFolders MakeUserFolders() {
  UserFolders folders{platform::UserSettingsPlace(), platform::UserMusicPlace()};
  MakeFolder(folders.settings);
  MakeFolder(folders.audio);
  return folders;
}

}  // namespace settings
