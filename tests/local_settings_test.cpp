/*
 * Checks how the settings code turns small text files, environment variables and a VLC
 * configuration file into keywords and tool folders. The tests write real files into temporary
 * folders, call the reader and compare the result, mostly from tables of cases that each carry
 * their input bytes and expected values. The keyword tests separate an absent file, an empty one,
 * one cut at a limit and one that fails to read. Some tests share process-wide environment
 * variables or one folder across their cases, so they clear what an earlier case left before the
 * next one runs.
 */
#include "settings/local_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/code_page.h"
#include "platform/program_places.h"
#include "support/temp_folder.h"

namespace {

using settings::ReadKeywordList;

TEST(KeywordListTest, ReadsOneKeywordPerLine) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> keywords;
  };
  // A break ends a line and does not open another, so "A\n" would give one keyword and "\n" alone
  // gives one empty keyword. CR, LF and CRLF each count as a single break: "A\r\n\r\nB\r\n" gives
  // three entries, the middle one empty.
  const Case cases[] = {
      {"empty_line_kept", "A\r\n\r\nB\r\n", {"A", "", "B"}},
      {"byte_order_mark_skipped", "\xEF\xBB\xBFジャズ\nニュース", {"ジャズ", "ニュース"}},
      {"cr_only", "A\r\rB\r", {"A", "", "B"}},
      {"mixed_breaks", "A\nB\r\nC\rD", {"A", "B", "C", "D"}},
      {"not_trimmed", "  A \n   \n", {"  A ", "   "}},
      {"empty_file", "", {}},
      {"one_break", "\n", {""}},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    folder.Write("keys.txt", c.bytes);
    const auto list = ReadKeywordList(folder.Path());
    // Stops here on an empty optional, because the lines below dereference it.
    ASSERT_TRUE(list) << c.name;
    EXPECT_EQ(list->keywords, c.keywords) << c.name;
    EXPECT_FALSE(list->cut) << c.name;
  }
}

// Each line takes length + 1 bytes with its break, so Lines(4096, 255) is 4096 * 256 = 1,048,576
// bytes, exactly 1 MiB.
std::string Lines(size_t count, size_t length) {
  std::string text;
  for (size_t i = 0; i < count; ++i) text += std::string(length, 'k') + '\n';
  return text;
}

TEST(KeywordListTest, ReadsNoFurtherThanTheLimits) {
  // The table spells out sizes worked out from these limits, so a changed limit stops the build
  // until the cases are recalculated.
  static_assert(settings::kMaxKeywords == 10'000 && settings::kMaxKeywordBytes == 1 << 20);
  struct Case {
    const char* name;
    std::string bytes;
    size_t keywords;
    bool cut;
  };
  // Whichever limit is met first decides. 200,000 lines of 10 bytes exceed 1 MiB, but the line
  // limit stops them after 100,000 bytes. With the 3-byte mark in front, the 4096th line ends 3
  // bytes past the limit and is dropped, leaving 4095.
  const Case cases[] = {
      {"as_many_lines_as_allowed", Lines(10'000, 3), 10'000, false},
      {"one_line_too_many", Lines(10'001, 3), 10'000, true},
      {"many_short_lines", Lines(200'000, 9), 10'000, true},
      {"exactly_the_bytes_allowed", Lines(4096, 255), 4096, false},
      // 200-byte lines: 5242 end within the first MiB, the next one after it.
      {"too_many_bytes", Lines(10'000, 199), 5242, true},
      {"byte_order_mark_counts", "\xEF\xBB\xBF" + Lines(4096, 255), 4095, true},
      {"one_endless_line", std::string(3 << 20, 'k'), 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    folder.Write("keys.txt", c.bytes);
    const auto list = ReadKeywordList(folder.Path());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->keywords.size(), c.keywords);
    EXPECT_EQ(list->cut, c.cut);
    for (const std::string& keyword : list->keywords) {
      ASSERT_EQ(keyword.find_first_not_of('k'), std::string::npos);  // only whole lines
      // A keyword cut short at the byte limit would be shorter than the first one. An empty list
      // never enters the loop, so front() has an element.
      ASSERT_EQ(keyword.size(), list->keywords.front().size());
    }
  }
}

TEST(KeywordListTest, NoFileGivesNothing) {
  TempFolder folder;
  std::filesystem::create_directory(folder.Path() / "keys.txt" / "");  // a folder is not a file
  // nullopt means there was no file to read; an empty file gives a list with no keywords instead.
  EXPECT_EQ(ReadKeywordList(folder.Path()), std::nullopt);
}

TEST(KeywordListTest, AFileThatCannotBeReadIsAnError) {
  TempFolder folder;
  // Reading this process's memory at address 0 fails with an I/O error, even for root.
  std::filesystem::create_symlink("/proc/self/mem", folder.Path() / "keys.txt");
  // The link can be found, so this failure must not pass for an absent file, which gives nullopt.
  EXPECT_THROW(ReadKeywordList(folder.Path()), std::runtime_error);
}

TEST(FfmpegToolsTest, FindsTheToolsInTheFixedFolderOrTheNamedOne) {
  // The folder called empty stands for a fixed folder without ffmpeg, which sends the search on to
  // ffmpegdir.txt in work. Only ffmpeg is ever created, so the search has to succeed without
  // ffplay or ffprobe being present.
  TempFolder fixed, named, empty, work;
  fixed.Write("ffmpeg", "");
  named.Write("ffmpeg", "");
  const std::string namedPath = named.Path().string();
  // A folder name beyond ASCII, named in a UTF-8 file: the path is made from UTF-8.
  const std::string wideNamePath = namedPath + "/ツール é";
  named.Write(platform::PathFromUtf8("ツール é/ffmpeg"), "");
  struct Case {
    const char* name;
    std::string fixedFolder;
    std::optional<std::string> ffmpegDirFile;  // bytes of ffmpegdir.txt
    bool found;
    std::string toolFolder;  // where FfmpegPath and FfplayPath point
  };
  const Case cases[] = {
      {"fixed_folder_wins", fixed.Path().string(), namedPath, true, fixed.Path().string()},
      {"named_folder", empty.Path().string(), namedPath + "\nignored\n", true, namedPath},
      {"second_line_ignored", empty.Path().string(), "/nowhere\n" + namedPath, false,
       empty.Path().string()},
      {"first_line_empty", empty.Path().string(), "\n" + namedPath, false, empty.Path().string()},
      {"empty_file", empty.Path().string(), "", false, empty.Path().string()},
      {"no_file", empty.Path().string(), std::nullopt, false, empty.Path().string()},
      {"folder_without_ffmpeg", empty.Path().string(), empty.Path().string(), false,
       empty.Path().string()},
      {"utf16_le", empty.Path().string(),
       [&] {
         std::string bytes = "\xFF\xFE";
         // The braces build a two-character string; with parentheses, c would be taken as a repeat
         // count. Adding a zero byte to each char is valid UTF-16 only while the temporary path is
         // plain ASCII.
         for (char c : namedPath) bytes += std::string{c, '\0'};
         return bytes;
       }(),
       true, namedPath},
      {"utf16_be", empty.Path().string(),
       [&] {
         std::string bytes = "\xFE\xFF";
         for (char c : namedPath) bytes += std::string{'\0', c};
         return bytes;
       }(),
       true, namedPath},
      {"utf8_mark", empty.Path().string(), "\xEF\xBB\xBF" + namedPath, true, namedPath},
      {"folder_name_beyond_ascii", empty.Path().string(), "\xEF\xBB\xBF" + wideNamePath, true,
       wideNamePath},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share work, so a file left by the previous one would spoil "no_file". Removing a
    // file that does not exist is no error.
    std::filesystem::remove(work.Path() / "ffmpegdir.txt");
    if (c.ffmpegDirFile) work.Write("ffmpegdir.txt", *c.ffmpegDirFile);
    // The paths start out in the fixed folder and are handed over to be changed in place. When
    // nothing is found they must still point there, which the checks below confirm for the failing
    // cases too.
    settings::ToolPaths tools = settings::DefaultToolPaths(c.fixedFolder);
    EXPECT_EQ(settings::FindFfmpegTools(work.Path(), c.fixedFolder, tools), c.found);
    EXPECT_EQ(tools.FfmpegPath, c.toolFolder + "/ffmpeg");
    EXPECT_EQ(tools.FfplayPath, c.toolFolder + "/ffplay");
    EXPECT_EQ(tools.FfprobePath, c.toolFolder + "/ffprobe");
    EXPECT_EQ(tools.FfplayParams, "-loglevel quiet ");
  }
}

// The window and the recorder both start from this folder.
TEST(FfmpegToolsTest, TheFixedFolderIsReplacedOnlyByANonEmptyOverride) {
  const struct {
    const char* value;  // of ONDOLIN_FIXED_FFMPEG_FOLDER; null: unset
    std::string folder;
  } cases[] = {{nullptr, platform::FixedFfmpegFolder()},
               {"", platform::FixedFfmpegFolder()},
               {"/opt/ffmpeg 7/bin", "/opt/ffmpeg 7/bin"}};
  for (const auto& c : cases) {
    if (c.value != nullptr) {
      // The final 1 overwrites a value that is already set.
      setenv("ONDOLIN_FIXED_FFMPEG_FOLDER", c.value, 1);
    } else {
      unsetenv("ONDOLIN_FIXED_FFMPEG_FOLDER");
    }
    EXPECT_EQ(settings::FixedFfmpegFolder(), c.folder) << (c.value ? c.value : "unset");
  }
  // The environment belongs to the whole process, so the last override must not reach later tests.
  unsetenv("ONDOLIN_FIXED_FFMPEG_FOLDER");
}

class VlcInstallDirTest : public testing::Test {
 protected:
  void SetUp() override {
    // Replaces the default system-wide search path, /etc/xdg, so that a VLC.conf installed there
    // does not affect the results.
    setenv("XDG_CONFIG_DIRS", (xdg_.Path().string() + ":/nonexistent").c_str(), 1);
  }
  void TearDown() override { unsetenv("XDG_CONFIG_DIRS"); }
  TempFolder xdg_;
};

TEST_F(VlcInstallDirTest, ReadsTheRegisteredFolder) {
  struct Case {
    const char* name;
    std::optional<std::string> conf;    // VideoLAN/VLC.conf, none: no file
    std::string library;                // the library the linker is asked for
    std::optional<std::string> folder;  // none: the folder that holds the system's libvlc
  };
  // A file that exists settles the answer even without a value: "empty_value" and "no_value" give
  // an empty folder although the library name is the same as in the case that finds the system's
  // one. The linker is asked only when there is no file. A key above the first group header counts
  // as one of [General].
  const Case cases[] = {
      {"value", "[General]\nInstallDir=/opt/vlc folder\n", "libvlc.so.5", "/opt/vlc folder"},
      {"empty_value", "[General]\nInstallDir=\n", "libvlc.so.5", ""},
      {"no_value", "[General]\nOther=1\n", "libvlc.so.5", ""},
      // The value is the raw text after "=": no INI list, escape or quote syntax.
      {"comma", "[General]\nInstallDir=/opt/vlc, 3\n", "libvlc.so.5", "/opt/vlc, 3"},
      {"backslashes", "[General]\nInstallDir=C:\\Program Files\\VideoLAN\\VLC\n", "libvlc.so.5",
       "C:\\Program Files\\VideoLAN\\VLC"},
      {"quotes_kept", "[General]\nInstallDir=\"/opt/vlc\"\n", "libvlc.so.5", "\"/opt/vlc\""},
      {"blanks_around", "[General]\r\n  InstallDir = \t/opt/v l c \r\n", "libvlc.so.5",
       "/opt/v l c"},
      {"before_any_group", "InstallDir=/opt/vlc\n[Other]\nInstallDir=/elsewhere\n", "libvlc.so.5",
       "/opt/vlc"},
      {"other_group_only", "[Other]\nInstallDir=/elsewhere\n", "libvlc.so.5", ""},
      {"second_equals", "[General]\nInstallDir=/opt/a=b;c\n", "libvlc.so.5", "/opt/a=b;c"},
      {"no_file_system_library", std::nullopt, "libvlc.so.5", std::nullopt},
      {"no_file_no_library", std::nullopt, "libondolin-absent.so.5", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the previous case's file, which the cases without one would otherwise read.
    std::filesystem::remove_all(xdg_.Path() / "VideoLAN");
    if (c.conf) xdg_.Write("VideoLAN/VLC.conf", *c.conf);
    const std::string folder = settings::ReadVlcInstallDir(c.library);
    if (c.folder) {
      EXPECT_EQ(folder, *c.folder);
    } else {
      // The system's library folder differs between machines, so this checks for the library
      // inside it instead of a fixed path. It needs libvlc.so.5 to be installed.
      EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(folder) / "libvlc.so.5")) << folder;
    }
  }
}

}  // namespace
