/*
 * Runs the VLC player code against a fake libvlc that logs its calls. The fixture points
 * XDG_CONFIG_DIRS at a folder of the test's own, and a test registers a VLC folder there before it
 * starts a player. The log then shows which calls were made and in what order, and the recorded
 * messages show which loads and lookups failed.
 */
#include "playback/vlc_player.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/case_name.h"
#include "support/fake_vlc.h"
#include "support/recording_messages.h"
#include "support/vlc_calls.h"

namespace {

using playback::CurrentVlcPlayer;

constexpr const char* kAddress = "http://127.0.0.1/streams/s0/index.m3u8";

class VlcPlayerTest : public testing::Test {
 protected:
  void SetUp() override { setenv("XDG_CONFIG_DIRS", config_.Path().c_str(), 1); }
  void TearDown() override { unsetenv("XDG_CONFIG_DIRS"); }

  TempFolder config_;
  FakeVlcLog log_;
  RecordingMessages messages_;
  CurrentVlcPlayer current_;
};

class VlcBindingTest : public VlcPlayerTest, public testing::WithParamInterface<VlcBindingCase> {};

// Each case names a fake folder, complete or lacking one function, with the messages and calls it
// should lead to. The same start, control and stop sequence is run on all of them.
TEST_P(VlcBindingTest, CallsOnlyWhatItHasFound) {
  RegisterVlcFolder(config_, FakeVlcFolder(GetParam().folder));
  CheckVlcBinding(GetParam(), kAddress, log_, messages_);
}

INSTANTIATE_TEST_SUITE_P(Cases, VlcBindingTest, testing::ValuesIn(VlcBindingCases(kAddress)),
                         CaseName());

// The registered folder exists but is empty, so both libraries fail to load and every lookup after
// them fails too.
TEST_F(VlcPlayerTest, FolderWithoutTheLibrariesReportsEveryLookupAndCallsNothing) {
  TempFolder empty;
  RegisterVlcFolder(config_, empty.Path().string());
  CheckVlcNotLoaded({"libvlc.so.5 loading error", "libvlccore.so.9 loading error"}, log_,
                    messages_);
}

TEST_F(VlcPlayerTest, NewStartGivesThePreviousPlayerBackFirst) {
  RegisterVlcFolder(config_, FakeVlcFolder("full"));
  playback::StartVlcPlayer(current_, kAddress, messages_);
  // A copy, because the second start replaces the record in current_ that the checks below compare
  // with.
  const playback::VlcPlayer first = *current_;
  log_.Clear();
  playback::StartVlcPlayer(current_, kAddress, messages_);
  EXPECT_TRUE(messages_.messages.empty());
  // The same modules again, a record of its own.
  EXPECT_EQ(current_->CoreModule, first.CoreModule);
  EXPECT_EQ(current_->VlcModule, first.VlcModule);
  EXPECT_NE(current_->Player, first.Player);
  // The old player's stop calls must come before the new libvlc_new. Handles are numbered by first
  // appearance since the log was cleared: the stop lines use up player1 and instance1, so the new
  // ones are player2 and instance2, while no earlier media appears and the new one is media1.
  std::vector<std::string> expected = kVlcStopCalls;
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
