#include "playback/vlc_player.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/case_name.h"
#include "support/fake_vlc.h"
#include "support/recording_messages.h"

namespace {

using playback::CurrentVlcPlayer;

constexpr const char* kAddress = "http://127.0.0.1/streams/s0/index.m3u8";

const std::vector<std::string> kStartCalls = {
    "libvlc_new 0 null -> instance1",
    std::string("libvlc_media_new_location instance1 ") + kAddress + " -> media1",
    "libvlc_media_player_new_from_media media1 -> player1",
    "libvlc_media_release media1",
    "libvlc_audio_set_volume player1 100",
    "libvlc_media_player_play player1",
};
const std::vector<std::string> kStopCalls = {
    "libvlc_media_player_stop player1",
    "libvlc_media_player_release player1",
    "libvlc_release instance1",
};

class VlcPlayerTest : public testing::Test {
 protected:
  void SetUp() override { setenv("XDG_CONFIG_DIRS", config_.Path().c_str(), 1); }
  void TearDown() override { unsetenv("XDG_CONFIG_DIRS"); }

  TempFolder config_;
  FakeVlcLog log_;
  RecordingMessages messages_;
  CurrentVlcPlayer current_;
};

struct BindingCase {
  const char* name;
  const char* folder;  // a fake libvlc folder
  std::vector<std::string> messages;
  std::vector<std::string> startCalls;
  std::vector<std::string> stopCalls;
};

class VlcBindingTest : public VlcPlayerTest, public testing::WithParamInterface<BindingCase> {};

TEST_P(VlcBindingTest, CallsOnlyWhatItHasFound) {
  const BindingCase& c = GetParam();
  RegisterVlcFolder(config_, FakeVlcFolder(c.folder));
  playback::StartVlcPlayer(current_, kAddress, messages_);
  EXPECT_EQ(messages_.messages, c.messages);
  EXPECT_EQ(log_.Calls(), c.startCalls);
  ASSERT_TRUE(current_.has_value());
  EXPECT_NE(current_->CoreModule, nullptr);
  EXPECT_NE(current_->VlcModule, nullptr);

  // Pause, resume, volume and stop go to the player when there is one, else nowhere.
  const bool hasPlayer = current_->Player != nullptr;
  log_.Clear();
  playback::PauseVlcPlayer(current_);
  playback::PauseVlcPlayer(current_);
  playback::SetVlcVolume(current_, 40);
  playback::StopVlcPlayer(current_);
  std::vector<std::string> controlCalls;
  if (hasPlayer) {
    controlCalls = {"libvlc_media_player_pause player1", "libvlc_media_player_pause player1",
                    "libvlc_audio_set_volume player1 40"};
  }
  controlCalls.insert(controlCalls.end(), c.stopCalls.begin(), c.stopCalls.end());
  EXPECT_EQ(log_.Calls(), controlCalls);
  EXPECT_FALSE(current_.has_value());

  // A second stop has nothing to give back.
  log_.Clear();
  playback::StopVlcPlayer(current_);
  EXPECT_EQ(log_.Calls(), std::vector<std::string>{});
}

std::vector<std::string> Without(std::vector<std::string> calls, size_t first, size_t count) {
  calls.erase(calls.begin() + static_cast<std::ptrdiff_t>(first),
              calls.begin() + static_cast<std::ptrdiff_t>(first + count));
  return calls;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VlcBindingTest,
    testing::Values(
        BindingCase{"everything_found", "full", {}, kStartCalls, kStopCalls},
        // A function that is looked up and never called: playback is unchanged.
        BindingCase{"without_is_playing",
                    "without_libvlc_media_player_is_playing",
                    {"getting libvlc_media_player_is_playing is failed"},
                    kStartCalls,
                    kStopCalls},
        // No instance: no media and no player, so nothing else is called.
        BindingCase{"without_new", "without_libvlc_new", {"getting libvlc_new is failed"}, {}, {}},
        // The media is still made and released; there is no player to call.
        BindingCase{"without_player",
                    "without_libvlc_media_player_new_from_media",
                    {"getting libvlc_player_new_from_media is failed"},
                    Without(Without(kStartCalls, 4, 2), 2, 1),
                    {}}),
    CaseName());

TEST_F(VlcPlayerTest, FolderWithoutTheLibrariesReportsEveryLookupAndCallsNothing) {
  TempFolder empty;
  RegisterVlcFolder(config_, empty.Path().string());
  playback::StartVlcPlayer(current_, kAddress, messages_);
  const std::vector<std::string> expected = {
      "libvlc.so.5 loading error",
      "libvlccore.so.9 loading error",
      "getting libvlc_media_player_pause is failed",
      "getting libvlc_autio_set_volume is failed",
      "getting libvlc_new is failed",
      "getting libvlc_media_new_location is failed",
      "getting libvlc_player_new_from_media is failed",
      "getting libvlc_media_release is failed",
      "getting libvlc_video_set_scale is failed",
      "getting libvlc_media_player_play is failed",
      "getting libvlc_media_add_option is failed",
      "getting libvlc_media_player_is_playing is failed",
      "getting libvlc_media_player_set_hwnd is failed",
      "getting libvlc_media_player_stop is failed",
      "getting libvlc_media_player_release is failed",
      "getting libvlc_release is failed",
  };
  EXPECT_EQ(messages_.messages, expected);
  ASSERT_TRUE(current_.has_value());
  EXPECT_EQ(current_->Instance, nullptr);
  EXPECT_EQ(current_->Player, nullptr);
  playback::PauseVlcPlayer(current_);
  playback::SetVlcVolume(current_, 40);
  playback::StopVlcPlayer(current_);
  EXPECT_EQ(log_.Calls(), std::vector<std::string>{});
}

TEST_F(VlcPlayerTest, NewStartGivesThePreviousPlayerBackFirst) {
  RegisterVlcFolder(config_, FakeVlcFolder("full"));
  playback::StartVlcPlayer(current_, kAddress, messages_);
  const playback::VlcPlayer first = *current_;
  log_.Clear();
  playback::StartVlcPlayer(current_, kAddress, messages_);
  EXPECT_TRUE(messages_.messages.empty());
  // The same modules again, a record of its own.
  EXPECT_EQ(current_->CoreModule, first.CoreModule);
  EXPECT_EQ(current_->VlcModule, first.VlcModule);
  EXPECT_NE(current_->Player, first.Player);
  std::vector<std::string> expected = kStopCalls;
  expected.insert(expected.end(),
                  {
                      "libvlc_new 0 null -> instance2",
                      std::string("libvlc_media_new_location instance2 ") + kAddress + " -> media1",
                      "libvlc_media_player_new_from_media media1 -> player2",
                      "libvlc_media_release media1",
                      "libvlc_audio_set_volume player2 100",
                      "libvlc_media_player_play player2",
                  });
  EXPECT_EQ(log_.Calls(), expected);
}

}  // namespace
