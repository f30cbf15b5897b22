// The libvlc binding on Windows: VLC's folder from the registry's 64-bit view, the
// fake libvlccore.dll and libvlc.dll loaded from it by full path (a Japanese one,
// in code page 932), and the stream address of a catalogue document handed to
// libvlc in the ANSI code page. Every test here writes VLC's registration, so they
// run one at a time (RESOURCE_LOCK in CMakeLists.txt).
// clang-format off
#include <windows.h>
// clang-format on

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "documents/episode_list.h"
#include "playback/vlc_player.h"
#include "settings/local_settings.h"
#include "support/case_name.h"
#include "support/recording_messages.h"
#include "support/vlc_calls.h"
#include "windows/windows_support.h"

namespace {

namespace fs = std::filesystem;

// The fake libvlc's calls, as it logs them in the file ONDOLIN_FAKE_VLC_LOG names.
class FakeVlcLog {
 public:
  FakeVlcLog() : file_(folder_.Path() / L"calls.log") {
    // The C run time's copy of the environment, which the fake reads through getenv.
    _putenv_s("ONDOLIN_FAKE_VLC_LOG", file_.string().c_str());
  }
  ~FakeVlcLog() { _putenv_s("ONDOLIN_FAKE_VLC_LOG", ""); }
  FakeVlcLog(const FakeVlcLog&) = delete;
  FakeVlcLog& operator=(const FakeVlcLog&) = delete;

  std::vector<std::string> Calls() const { return VlcCallLines(ReadFile(file_)); }
  void Clear() const { fs::remove(file_); }

 private:
  TempFolder folder_;
  fs::path file_;
};

// VLC's folder, named in Japanese, and a 32-bit registration of a folder without
// libvlc beside it, which a 64-bit program must not see.
class VlcWindowsTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(vlcFolder_);
    fs::create_directories(folder32_);
    RegisterVlcFolder(Utf8(vlcFolder_.wstring()), 64);
    RegisterVlcFolder(Utf8(folder32_.wstring()), 32);
  }

  // Puts the fake libvlc variant's two modules into VLC's folder.
  void InstallFakeVlc(const std::string& variant) const {
    for (const fs::directory_entry& module :
         fs::directory_iterator(fs::path(ONDOLIN_FAKE_VLC_DIR) / variant)) {
      fs::copy_file(module.path(), vlcFolder_ / module.path().filename());
    }
  }

  VlcRegistrationKeeper registration_;
  TempFolder temp_;
  const fs::path vlcFolder_ = temp_.Path() / L"ビデオ ランVLC";
  const fs::path folder32_ = temp_.Path() / L"x86";
  FakeVlcLog log_;
  RecordingMessages messages_;
};

TEST_F(VlcWindowsTest, ReadsTheInstallFolderFromThe64BitViewInTheCodePage) {
  const std::string folder = Utf8(vlcFolder_.wstring());
  const std::string head = folder.substr(0, folder.size() - std::string("ビデオ ランVLC").size());
  // "ビデオ ラン" in code page 932.
  EXPECT_EQ(settings::ReadVlcInstallDir(), head + "\x83\x72\x83\x66\x83\x49 \x83\x89\x83\x93VLC");
}

class VlcBindingWindowsTest : public VlcWindowsTest,
                              public testing::WithParamInterface<VlcBindingCase> {};

TEST_P(VlcBindingWindowsTest, CallsOnlyWhatItHasFound) {
  InstallFakeVlc(GetParam().folder);
  CheckVlcBinding(GetParam(), "http://127.0.0.1/streams/s0/index.m3u8", log_, messages_);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VlcBindingWindowsTest,
    testing::ValuesIn(VlcBindingCases("http://127.0.0.1/streams/s0/index.m3u8")), CaseName());

TEST_F(VlcWindowsTest, FolderWithoutTheLibrariesGivesTheDllNames) {
  CheckVlcNotLoaded({"libvlc.dll loading error", "libvlccore.dll loading error"}, log_, messages_);
}

struct RecordedEpisodes : documents::EpisodeListener {
  void AddLine(documents::EpisodeLine line) override { lines.push_back(line.text); }
  void SetBroadcastSeconds(int32_t value) override { seconds = value; }
  std::vector<std::string> lines;
  int32_t seconds = 0;
};

// A series document as the catalogue sends it, UTF-8 with escapes; the address of
// its episode reaches libvlc in code page 932, with "?" for what the code page
// cannot hold.
TEST_F(VlcWindowsTest, PlaysAnEpisodeOfAJapaneseDocumentAtItsAddressInTheCodePage) {
  InstallFakeVlc("full");
  const std::string document = R"({"episodes":[{
      "program_title":"ジャズ特集 \"夜\" \ud83c\udfb5",
      "onair_date":"7月20日(日)午後10:00放送",
      "stream_url":"https://localhost:8443/streams/ジャズ特集/♪€.m3u8",
      "aa_contents_id":"v;2025-07-20T22:00:00+09:00_2025-07-20T22:50:00+09:00"}]})";
  std::vector<documents::Episode> episodes;
  RecordedEpisodes listener;
  documents::LoadEpisodes(document, episodes, listener);
  ASSERT_EQ(episodes.size(), 1u);
  EXPECT_EQ(episodes[0].title, "ジャズ特集 \"夜\" \xF0\x9F\x8E\xB5");
  EXPECT_EQ(listener.lines, std::vector<std::string>{
                                "ジャズ特集 \"夜\" \xF0\x9F\x8E\xB5 7月20日(日)午後10:00放送"});
  EXPECT_EQ(listener.seconds, 3000);

  playback::CurrentVlcPlayer current;
  playback::StartVlcPlayer(current, episodes[0].streamUrl, messages_);
  EXPECT_TRUE(messages_.messages.empty());
  // "ジャズ特集" and "♪" in code page 932; "€" is not in it.
  const std::string location =
      "https://localhost:8443/streams/\x83W\x83\x83\x83Y\x93\xC1\x8FW/"
      "\x81\xF4?.m3u8";
  EXPECT_EQ(log_.Calls(), VlcStartCalls(location));
  playback::StopVlcPlayer(current);
}

}  // namespace
