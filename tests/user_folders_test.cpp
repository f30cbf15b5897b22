/*
 * Checks that the settings and audio folders are made below the home, that a second call accepts
 * existing ones, and that a failure names the folder.
 */
#include "settings/user_folders.h"

#include <gtest/gtest.h>

#include "support/scoped_home.h"

namespace {

using settings::MakeUserFolders;

TEST(UserFoldersTest, MakesBothFoldersOrSaysWhichItCannotMake) {
  const ScopedHome home;
  const settings::UserFolders made = MakeUserFolders();
  EXPECT_TRUE(std::filesystem::is_directory(home.Path() / ".config/ondolin"));
  EXPECT_TRUE(std::filesystem::is_directory(home.Path() / "Music/Ondolin"));
  EXPECT_EQ(MakeUserFolders().audio, made.audio);  // again, with both there

  std::filesystem::remove_all(home.Path() / "Music");
  // A plain file in the place of the parent folder makes the creation fail whatever rights the
  // test runs with, which a read-only folder would not do for root.
  home.Folder().Write("Music", "a file where the folder would go");
  try {
    MakeUserFolders();
    ADD_FAILURE() << "made a folder below a file";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find((home.Path() / "Music/Ondolin").string()),
              std::string::npos)
        << error.what();
  }
}

}  // namespace
