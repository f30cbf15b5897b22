// What the binding asks of the fake libvlc, and says, on every system, and the
// checks that both systems' tests run on it. Log is the system's fake libvlc log:
// Calls() gives the lines so far, Clear() empties it.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "playback/vlc_player.h"
#include "support/recording_messages.h"

// The lines of the fake libvlc's log, with the handles renamed by kind in order of
// first appearance (instance1, media1, player1, player2, ...), so that the lines do
// not depend on what was handed out before.
inline std::vector<std::string> VlcCallLines(const std::string& log) {
  static const std::regex handle(R"(\b(instance|media|player)(\d+)\b)");
  std::map<std::string, std::string> renamed;
  std::map<std::string, int> counts;
  std::vector<std::string> calls;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    std::string text;
    auto rest = line.cbegin();
    for (std::sregex_iterator match(line.cbegin(), line.cend(), handle), end; match != end;
         ++match) {
      text.append(rest, (*match)[0].first);
      auto [name, added] = renamed.try_emplace(match->str(), std::string());
      if (added) name->second = match->str(1) + std::to_string(++counts[match->str(1)]);
      text += name->second;
      rest = (*match)[0].second;
    }
    text.append(rest, line.cend());
    calls.push_back(text);
  }
  return calls;
}

// The calls of a start on address, with every entry point there.
inline std::vector<std::string> VlcStartCalls(const std::string& address) {
  return {
      "libvlc_new 0 null -> instance1",
      "libvlc_media_new_location instance1 " + address + " -> media1",
      "libvlc_media_player_new_from_media media1 -> player1",
      "libvlc_media_release media1",
      "libvlc_audio_set_volume player1 100",
      "libvlc_media_player_play player1",
  };
}

inline const std::vector<std::string> kVlcStopCalls = {
    "libvlc_media_player_stop player1",
    "libvlc_media_player_release player1",
    "libvlc_release instance1",
};

// Pause, resume and a volume of 40 on the first player.
inline const std::vector<std::string> kVlcControlCalls = {
    "libvlc_media_player_pause player1",
    "libvlc_media_player_pause player1",
    "libvlc_audio_set_volume player1 40",
};

// The messages of the fourteen lookups, in their order, when none is found.
inline const std::vector<std::string> kVlcLookupFailures = {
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

// A start on a fake libvlc folder that lacks an entry point, or none.
struct VlcBindingCase {
  const char* name;
  const char* folder;  // a fake libvlc folder: full, or without_<function>
  std::vector<std::string> messages;
  std::vector<std::string> startCalls;
  std::vector<std::string> stopCalls;
};

inline std::vector<std::string> Without(std::vector<std::string> calls, size_t first,
                                        size_t count) {
  calls.erase(calls.begin() + static_cast<std::ptrdiff_t>(first),
              calls.begin() + static_cast<std::ptrdiff_t>(first + count));
  return calls;
}

inline std::vector<VlcBindingCase> VlcBindingCases(const std::string& address) {
  const std::vector<std::string> start = VlcStartCalls(address);
  return {
      {"everything_found", "full", {}, start, kVlcStopCalls},
      // A function that is looked up and never called: playback is unchanged.
      {"without_is_playing",
       "without_libvlc_media_player_is_playing",
       {"getting libvlc_media_player_is_playing is failed"},
       start,
       kVlcStopCalls},
      // No instance: no media and no player, so nothing else is called.
      {"without_new", "without_libvlc_new", {"getting libvlc_new is failed"}, {}, {}},
      // The media is still made and released; there is no player to call.
      {"without_player",
       "without_libvlc_media_player_new_from_media",
       {"getting libvlc_player_new_from_media is failed"},
       Without(Without(start, 4, 2), 2, 1),
       {}},
  };
}

// Starts a player on address with the case's folder registered, then pauses,
// resumes, sets the volume and stops it, and stops once more.
template <class Log>
void CheckVlcBinding(const VlcBindingCase& c, const std::string& address, const Log& log,
                     RecordingMessages& messages) {
  playback::CurrentVlcPlayer current;
  playback::StartVlcPlayer(current, address, messages);
  EXPECT_EQ(messages.messages, c.messages);
  EXPECT_EQ(log.Calls(), c.startCalls);
  ASSERT_TRUE(current.has_value());
  EXPECT_NE(current->CoreModule, nullptr);
  EXPECT_NE(current->VlcModule, nullptr);

  // Pause, resume, volume and stop go to the player when there is one, else nowhere.
  const bool hasPlayer = current->Player != nullptr;
  log.Clear();
  playback::PauseVlcPlayer(current);
  playback::PauseVlcPlayer(current);
  playback::SetVlcVolume(current, 40);
  playback::StopVlcPlayer(current);
  std::vector<std::string> controlCalls;
  if (hasPlayer) controlCalls = kVlcControlCalls;
  controlCalls.insert(controlCalls.end(), c.stopCalls.begin(), c.stopCalls.end());
  EXPECT_EQ(log.Calls(), controlCalls);
  EXPECT_FALSE(current.has_value());

  // A second stop has nothing to give back.
  log.Clear();
  playback::StopVlcPlayer(current);
  EXPECT_EQ(log.Calls(), std::vector<std::string>{});
}

// Starts a player with a folder registered that holds no libvlc: the two load
// messages (loadMessages), every lookup's message, and no call, then or later.
template <class Log>
void CheckVlcNotLoaded(const std::vector<std::string>& loadMessages, const Log& log,
                       RecordingMessages& messages) {
  playback::CurrentVlcPlayer current;
  playback::StartVlcPlayer(current, "http://127.0.0.1/streams/s0/index.m3u8", messages);
  std::vector<std::string> expected = loadMessages;
  expected.insert(expected.end(), kVlcLookupFailures.begin(), kVlcLookupFailures.end());
  EXPECT_EQ(messages.messages, expected);
  ASSERT_TRUE(current.has_value());
  EXPECT_EQ(current->Instance, nullptr);
  EXPECT_EQ(current->Player, nullptr);
  playback::PauseVlcPlayer(current);
  playback::SetVlcVolume(current, 40);
  playback::StopVlcPlayer(current);
  EXPECT_EQ(log.Calls(), std::vector<std::string>{});
}
