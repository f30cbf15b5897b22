// The working folder's files in the encodings a Windows user's editor writes, and
// the fixed ffmpeg folder on drive C:, read with the Japanese ANSI code page (932).
// clang-format off
#include <windows.h>
// clang-format on

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/program_places.h"
#include "settings/local_settings.h"
#include "support/case_name.h"
#include "windows/windows_support.h"

namespace {

namespace fs = std::filesystem;

struct KeywordFileCase {
  std::string name;
  std::string bytes;
};

class KeywordFileTest : public testing::TestWithParam<KeywordFileCase> {};

// keys.txt is UTF-8 whatever the code page: a file read as code page 932 would
// give other letters.
TEST_P(KeywordFileTest, ReadsUtf8WithOrWithoutAByteOrderMark) {
  TempFolder folder;
  folder.Write("keys.txt", GetParam().bytes);
  const auto list = settings::ReadKeywordList(folder.Path());
  ASSERT_TRUE(list.has_value());
  EXPECT_EQ(list->keywords, (std::vector<std::string>{"ジャズ", "朝のニュース", "café"}));
  EXPECT_FALSE(list->cut);
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, KeywordFileTest,
    testing::Values(KeywordFileCase{"utf8", "ジャズ\r\n朝のニュース\r\ncafé\r\n"},
                    KeywordFileCase{"utf8_with_byte_order_mark",
                                    "\xEF\xBB\xBFジャズ\r\n朝のニュース\r\ncafé"}),
    CaseName());

// A folder name, and the same name in code page 932 (Shift_JIS).
constexpr const char* kToolFolder = "ツール フォルダ";
constexpr const char* kToolFolderCp932 =
    "\x83\x63\x81\x5B\x83\x8B \x83\x74\x83\x48\x83\x8B\x83\x5F";

// The bytes of text in UTF-16, big- or little-endian, with its byte-order mark.
std::string Utf16Bytes(const std::string& utf8, bool bigEndian) {
  std::string bytes;
  for (const wchar_t unit : L"\uFEFF" + Wide(utf8)) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    bytes += bigEndian ? std::string{high, low} : std::string{low, high};
  }
  return bytes;
}

struct FfmpegDirCase {
  std::string name;
  // The contents of ffmpegdir.txt, given the folder that holds ffmpeg.exe (UTF-8).
  std::string (*contents)(const std::string& folder);
};

class FfmpegDirTest : public testing::TestWithParam<FfmpegDirCase> {};

TEST_P(FfmpegDirTest, FindsTheToolsInTheFolderTheFileNames) {
  TempFolder work;
  const std::string folder = Utf8((work.Path() / Wide(kToolFolder)).wstring());
  work.Write(fs::path(Wide(kToolFolder)) / L"ffmpeg.exe", "tool");
  work.Write("ffmpegdir.txt", GetParam().contents(folder));

  // A fixed folder without ffmpeg, so that the file decides.
  settings::ToolPaths tools = settings::DefaultToolPaths("c:\\ondolin-no-such-folder");
  ASSERT_TRUE(settings::FindFfmpegTools(work.Path(), "c:\\ondolin-no-such-folder", tools));
  EXPECT_EQ(tools.FfmpegPath, folder + "\\ffmpeg");
  EXPECT_EQ(tools.FfplayPath, folder + "\\ffplay");
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, FfmpegDirTest,
    testing::Values(
        FfmpegDirCase{"utf16_little_endian",
                      [](const std::string& folder) { return Utf16Bytes(folder + "\r\n", false); }},
        FfmpegDirCase{"utf16_big_endian",
                      [](const std::string& folder) { return Utf16Bytes(folder + "\r\n", true); }},
        // No byte-order mark: the ANSI code page, as Notepad of old wrote it.
        FfmpegDirCase{"ansi_code_page",
                      [](const std::string& folder) {
                        const std::string head =
                            folder.substr(0, folder.size() - std::string(kToolFolder).size());
                        return head + kToolFolderCp932 + "\r\n";
                      }}),
    CaseName());

// c:\ffmpeg\bin is looked at before ffmpegdir.txt. The only test that touches it.
TEST(FixedFfmpegFolderTest, TheFixedFolderWinsWhenItHoldsFfmpeg) {
  ASSERT_EQ(platform::FixedFfmpegFolder(), "c:\\ffmpeg\\bin");
  if (fs::exists(L"c:\\ffmpeg")) GTEST_SKIP() << "c:\\ffmpeg belongs to this machine";
  TempFolder work;
  work.Write(fs::path(L"other") / L"ffmpeg.exe", "tool");
  work.Write("ffmpegdir.txt", Utf8((work.Path() / L"other").wstring()) + "\r\n");
  const fs::path fixed = L"c:\\ffmpeg\\bin";
  fs::create_directories(fixed);

  struct Case {
    const char* name;
    bool present;
    std::string ffmpegPath;
  };
  const Case cases[] = {
      {"present", true, "c:\\ffmpeg\\bin\\ffmpeg"},
      {"absent", false, Utf8((work.Path() / L"other").wstring()) + "\\ffmpeg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.present) {
      std::ofstream(fixed / L"ffmpeg.exe") << "tool";
    } else {
      fs::remove(fixed / L"ffmpeg.exe");
    }
    settings::ToolPaths tools = settings::DefaultToolPaths(platform::FixedFfmpegFolder());
    EXPECT_TRUE(settings::FindFfmpegTools(work.Path(), platform::FixedFfmpegFolder(), tools));
    EXPECT_EQ(tools.FfmpegPath, c.ffmpegPath);
  }
  fs::remove_all(L"c:\\ffmpeg");
}

}  // namespace
