// The program's places in the user's known folders, as --user-folders uses them.
// clang-format off
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>
// clang-format on

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/user_places.h"
#include "support/environment.h"

namespace {

namespace fs = std::filesystem;

fs::path KnownFolder(const KNOWNFOLDERID& known) {
  wchar_t* path = nullptr;
  EXPECT_EQ(SHGetKnownFolderPath(known, 0, nullptr, &path), S_OK);
  const fs::path folder = path != nullptr ? path : L"";
  CoTaskMemFree(path);
  return folder;
}

// The folder by the call that came before the known folders.
fs::path OlderFolder(int csidl) {
  wchar_t path[MAX_PATH] = {};
  EXPECT_EQ(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
  return path;
}

TEST(UserPlacesTest, AreTheOndolinFoldersInTheKnownFolders) {
  const struct {
    const char* name;
    fs::path place;
    fs::path known;
    fs::path older;
  } cases[] = {
      {"settings", platform::UserSettingsPlace(), KnownFolder(FOLDERID_RoamingAppData),
       OlderFolder(CSIDL_APPDATA)},
      {"music", platform::UserMusicPlace(), KnownFolder(FOLDERID_Music),
       OlderFolder(CSIDL_MYMUSIC)},
      {"data", platform::UserDataPlace(), KnownFolder(FOLDERID_LocalAppData),
       OlderFolder(CSIDL_LOCAL_APPDATA)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(c.place.is_absolute()) << c.place;
    EXPECT_EQ(c.place.filename(), L"Ondolin");
    EXPECT_EQ(c.place, c.known / L"Ondolin");
    EXPECT_EQ(c.place, c.older / L"Ondolin");
  }
  // Three places, not one folder for all.
  EXPECT_NE(cases[0].place, cases[2].place);
  EXPECT_NE(cases[0].place, cases[1].place);
}

// A program given LOCALAPPDATA of its own (a run with a history of its own) keeps to
// it; a relative or empty one is no place and the known folder serves.
TEST(UserPlacesTest, DataFollowsAnAbsoluteLocalAppData) {
  const fs::path known = KnownFolder(FOLDERID_LocalAppData) / L"Ondolin";
  const std::optional<std::string> kept = Variable("LOCALAPPDATA");
  const struct {
    const char* value;
    fs::path place;
  } cases[] = {
      {"C:\\own data", L"C:\\own data\\Ondolin"},
      {"own data", known},
      {"", known},
  };
  for (const auto& c : cases) {
    SetVariable("LOCALAPPDATA", c.value);
    EXPECT_EQ(platform::UserDataPlace(), c.place) << c.value;
  }
  RestoreVariable("LOCALAPPDATA", kept);
}

}  // namespace
