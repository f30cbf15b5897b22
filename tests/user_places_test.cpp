// The XDG base and user directories, where the program's user places are on Linux.
#include "platform/user_places.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/xdg_user_dirs_linux.h"
#include "support/scoped_home.h"

namespace {

using platform::UserDataPlace;
using platform::UserDirectory;
using platform::UserMusicPlace;
using platform::UserSettingsPlace;

// UserDirectory gets the file's text, a variable's name and the home, here /h, and gives a folder
// or nothing. $HOME is replaced only as a whole name: "$HOME/Music" becomes /h/Music, but
// "$HOMEPAGE/x" gives nothing.
TEST(UserDirectoryTest, ReadsTheLinesTheUserDirectoriesWrite) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::string> folder;
  };
  const Case cases[] = {
      {"home_relative", "XDG_MUSIC_DIR=\"$HOME/Music\"\n", "/h/Music"},
      {"absolute", "XDG_MUSIC_DIR=\"/srv/音楽\"\n", "/srv/音楽"},
      {"home_itself", "XDG_MUSIC_DIR=\"$HOME\"\n", "/h"},
      {"escaped_quote_and_backslash", R"(XDG_MUSIC_DIR="$HOME/a\"b\\c")", "/h/a\"b\\c"},
      {"blanks_around_the_sign", "  XDG_MUSIC_DIR = \"/m\"", "/m"},
      {"other_folders_and_comments",
       "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
       "XDG_MUSIC_DIR=\"$HOME/音楽\"\r\nXDG_VIDEOS_DIR=\"$HOME/Videos\"\n",
       "/h/音楽"},
      {"last_line_wins", "XDG_MUSIC_DIR=\"/first\"\nXDG_MUSIC_DIR=\"/second\"\n", "/second"},
      {"commented_out", "#XDG_MUSIC_DIR=\"/m\"\n", std::nullopt},
      {"relative_path", "XDG_MUSIC_DIR=\"Music\"\n", std::nullopt},
      {"other_variable_after_home", "XDG_MUSIC_DIR=\"$HOMEPAGE/x\"\n", std::nullopt},
      {"unquoted", "XDG_MUSIC_DIR=$HOME/Music\n", std::nullopt},
      {"unclosed_quote", "XDG_MUSIC_DIR=\"$HOME/Music\n", std::nullopt},
      {"longer_name", "XDG_MUSIC_DIRS=\"/m\"\n", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UserDirectory(c.text, "XDG_MUSIC_DIR", "/h"), c.folder) << c.name;
  }
}

// The settings follow XDG_CONFIG_HOME, and the music folder follows the user-dirs.dirs in that
// same config home, or .config when the variable is unset. A music line that names the home
// itself, "$HOME/", counts as disabled and falls back to Music, although UserDirectory alone reads
// "$HOME" as the home.
TEST(UserPlacesTest, FollowsTheXdgBaseAndUserDirectories) {
  struct Case {
    const char* name;
    const char* configHome;  // relative to the home; null: unset, "relative": not absolute
    std::optional<std::string> userDirs;  // written to the config home's user-dirs.dirs
    std::string settings;                 // relative to the home
    std::string audio;
  };
  const Case cases[] = {
      {"nothing_set", nullptr, std::nullopt, ".config/ondolin", "Music/Ondolin"},
      {"config_home", "conf", std::nullopt, "conf/ondolin", "Music/Ondolin"},
      {"relative_config_home_ignored", "relative", std::nullopt, ".config/ondolin",
       "Music/Ondolin"},
      {"music_named", nullptr, "XDG_MUSIC_DIR=\"$HOME/音楽\"\n", ".config/ondolin", "音楽/Ondolin"},
      {"user_dirs_in_the_config_home", "conf", "XDG_MUSIC_DIR=\"$HOME/Tunes\"\n", "conf/ondolin",
       "Tunes/Ondolin"},
      {"music_disabled", nullptr, "XDG_MUSIC_DIR=\"$HOME/\"\n", ".config/ondolin", "Music/Ondolin"},
      {"no_music_line", nullptr, "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", ".config/ondolin",
       "Music/Ondolin"},
  };
  for (const Case& c : cases) {
    // A home for each row keeps files written for one row away from the next. Rows with a null
    // configHome also need XDG_CONFIG_HOME unset here, even after a row that set it.
    const ScopedHome home;
    const std::filesystem::path config =
        home.Path() / (c.configHome != nullptr ? c.configHome : ".config");
    if (c.configHome != nullptr) {
      // The row "relative" passes that bare word, which must be ignored; other values are joined
      // to the home and so are absolute. For "conf" the variable holds the home's path followed by
      // /conf.
      setenv("XDG_CONFIG_HOME",
             std::string(c.configHome) == "relative" ? "relative" : config.c_str(), 1);
    }
    // Write takes a path relative to the home's folder, so the home is taken off again: the file
    // lands in conf/user-dirs.dirs or .config/user-dirs.dirs.
    if (c.userDirs)
      home.Folder().Write(config.lexically_relative(home.Path()) / "user-dirs.dirs", *c.userDirs);
    EXPECT_EQ(UserSettingsPlace(), home.Path() / c.settings) << c.name;
    EXPECT_EQ(UserMusicPlace(), home.Path() / c.audio) << c.name;
  }
}

// An unset, empty or relative XDG_DATA_HOME gives .local/share below the home; only an absolute
// one is followed.
TEST(UserPlacesTest, FindsTheDataFolderByTheSameRules) {
  struct Case {
    const char* name;
    const char* dataHome;  // null: unset; "/" starts a folder below the home
    std::string folder;    // relative to the home
  };
  const Case cases[] = {
      {"unset", nullptr, ".local/share/ondolin"},
      {"empty", "", ".local/share/ondolin"},
      {"relative_ignored", "relative/data", ".local/share/ondolin"},
      {"absolute", "/データ", "データ/ondolin"},
  };
  for (const Case& c : cases) {
    const ScopedHome home;
    if (c.dataHome != nullptr) {
      // An empty value has '\0' as its first character, so it counts as not absolute and is set as
      // it stands. The absolute one is joined as text, because the path operator / would drop the
      // home before a part that starts with a slash.
      const bool absolute = c.dataHome[0] == '/';
      setenv("XDG_DATA_HOME", absolute ? (home.Path().string() + c.dataHome).c_str() : c.dataHome,
             1);
    }
    EXPECT_EQ(UserDataPlace(), home.Path() / c.folder) << c.name;
  }
}

// Without an absolute HOME there is nothing to build the default places on, so each of the three
// throws instead of giving a relative path.
TEST(UserPlacesTest, NeedsAHome) {
  const ScopedHome home;
  // The cast gives the list's elements one type, const char*; a bare nullptr beside string
  // literals would not let it be deduced.
  for (const char* value : {static_cast<const char*>(nullptr), "", "relative/home"}) {
    if (value == nullptr) {
      // setenv needs a string, so the null entry stands for a HOME that is not set at all.
      unsetenv("HOME");
    } else {
      setenv("HOME", value, 1);
    }
    EXPECT_THROW(UserSettingsPlace(), std::runtime_error) << (value ? value : "unset");
    EXPECT_THROW(UserMusicPlace(), std::runtime_error) << (value ? value : "unset");
    EXPECT_THROW(UserDataPlace(), std::runtime_error) << (value ? value : "unset");
  }
}

}  // namespace
