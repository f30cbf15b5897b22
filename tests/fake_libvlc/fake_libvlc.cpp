// A stand-in for libvlc that plays nothing: every call is appended, with its
// arguments and result, to the file named by ONDOLIN_FAKE_VLC_LOG, one line each
// ("libvlc_media_new_location instance3 http://x/a.m3u8 -> media4"). Each handle
// it hands out is distinct and named by its kind and a running number; a handle
// it did not hand out is logged as "unknown". Each player has a clock that runs
// from play, stops and runs on with each pause (which toggles, as libvlc's does),
// stops on stop, and jumps on set_time. Built once per folder; defining
// WITHOUT_<function> leaves that function out, and FAILING_PAUSE makes pause throw
// (an error that a handler meets, as any of the window's calls may).
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <string>

namespace {

std::map<const void*, std::string>& HandleNames() {
  static std::map<const void*, std::string> names;
  return names;
}

void* NewHandle(const char* kind) {
  // A handle is the address of a byte that lives as long as the library: a test
  // may end with a player that nothing gives back.
  static std::deque<char> bytes;
  static int handed = 0;
  void* handle = &bytes.emplace_back();
  HandleNames()[handle] = kind + std::to_string(++handed);
  return handle;
}

std::string Name(const void* handle) {
  if (handle == nullptr) return "null";
  const auto found = HandleNames().find(handle);
  return found == HandleNames().end() ? "unknown" : found->second;
}

void Log(const std::string& line) {
  const char* path = std::getenv("ONDOLIN_FAKE_VLC_LOG");
  if (path == nullptr || *path == '\0') return;
  if (FILE* file = std::fopen(path, "ab")) {
    std::fprintf(file, "%s\n", line.c_str());
    std::fclose(file);
  }
}

// A player's play position in milliseconds.
class PlayClock {
 public:
  void Run() {
    if (!running_) started_ = Clock::now();
    running_ = true;
  }
  void Toggle() {
    if (running_) {
      Stop();
    } else {
      Run();
    }
  }
  void Stop() {
    base_ = Now();
    running_ = false;
  }
  void Set(int64_t milliseconds) {
    base_ = milliseconds;
    started_ = Clock::now();
  }
  int64_t Now() const {
    if (!running_) return base_;
    return base_ + std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started_)
                       .count();
  }

 private:
  using Clock = std::chrono::steady_clock;
  bool running_ = false;
  int64_t base_ = 0;
  Clock::time_point started_;
};

PlayClock& ClockOf(const void* player) {
  static std::map<const void*, PlayClock> clocks;
  return clocks[player];
}

}  // namespace

#include "fake_export.h"

#ifndef WITHOUT_libvlc_new
FAKE_EXPORT void* libvlc_new(int argc, const char* const* argv) {
  void* instance = NewHandle("instance");
  Log("libvlc_new " + std::to_string(argc) + (argv == nullptr ? " null" : " list") + " -> " +
      Name(instance));
  return instance;
}
#endif

#ifndef WITHOUT_libvlc_media_new_location
FAKE_EXPORT void* libvlc_media_new_location(void* instance, const char* location) {
  void* media = NewHandle("media");
  Log("libvlc_media_new_location " + Name(instance) + " " + location + " -> " + Name(media));
  return media;
}
#endif

#ifndef WITHOUT_libvlc_media_player_new_from_media
FAKE_EXPORT void* libvlc_media_player_new_from_media(void* media) {
  void* player = NewHandle("player");
  Log("libvlc_media_player_new_from_media " + Name(media) + " -> " + Name(player));
  return player;
}
#endif

#ifndef WITHOUT_libvlc_audio_set_volume
FAKE_EXPORT int libvlc_audio_set_volume(void* player, int volume) {
  Log("libvlc_audio_set_volume " + Name(player) + " " + std::to_string(volume));
  return 0;
}
#endif

#ifndef WITHOUT_libvlc_media_player_play
FAKE_EXPORT int libvlc_media_player_play(void* player) {
  Log("libvlc_media_player_play " + Name(player));
  ClockOf(player).Run();
  return 0;
}
#endif

#ifndef WITHOUT_libvlc_media_player_is_playing
FAKE_EXPORT int libvlc_media_player_is_playing(void* player) {
  Log("libvlc_media_player_is_playing " + Name(player));
  return 1;
}
#endif

#ifndef WITHOUT_libvlc_media_player_set_hwnd
FAKE_EXPORT void libvlc_media_player_set_hwnd(void* player, void* window) {
  Log("libvlc_media_player_set_hwnd " + Name(player) + (window == nullptr ? " null" : " window"));
}
#endif

#ifndef WITHOUT_libvlc_video_set_scale
FAKE_EXPORT void libvlc_video_set_scale(void* player, float scale) {
  Log("libvlc_video_set_scale " + Name(player) + " " + std::to_string(scale));
}
#endif

#ifndef WITHOUT_libvlc_media_add_option
FAKE_EXPORT void libvlc_media_add_option(void* media, const char* option) {
  Log("libvlc_media_add_option " + Name(media) + " " + option);
}
#endif

#ifndef WITHOUT_libvlc_media_player_get_time
FAKE_EXPORT int64_t libvlc_media_player_get_time(void* player) {
  const int64_t milliseconds = ClockOf(player).Now();
  // The time read varies with the test's pace, so the line leaves it out.
  Log("libvlc_media_player_get_time " + Name(player));
  return milliseconds;
}
#endif

#ifndef WITHOUT_libvlc_media_player_set_time
FAKE_EXPORT void libvlc_media_player_set_time(void* player, int64_t milliseconds) {
  Log("libvlc_media_player_set_time " + Name(player) + " " + std::to_string(milliseconds));
  ClockOf(player).Set(milliseconds);
}
#endif

#ifndef WITHOUT_libvlc_media_player_pause
FAKE_EXPORT void libvlc_media_player_pause(void* player) {
  Log("libvlc_media_player_pause " + Name(player));
#ifdef FAILING_PAUSE
  throw std::runtime_error("the player cannot pause");
#endif
  ClockOf(player).Toggle();
}
#endif

#ifndef WITHOUT_libvlc_media_player_stop
FAKE_EXPORT void libvlc_media_player_stop(void* player) {
  Log("libvlc_media_player_stop " + Name(player));
  ClockOf(player).Stop();
}
#endif

// The calls that take a handle and give nothing back.
#define FAKE_HANDLE_CALL(function) \
  FAKE_EXPORT void function(void* handle) { Log(#function " " + Name(handle)); }

#ifndef WITHOUT_libvlc_media_release
FAKE_HANDLE_CALL(libvlc_media_release)
#endif
#ifndef WITHOUT_libvlc_media_player_release
FAKE_HANDLE_CALL(libvlc_media_player_release)
#endif
#ifndef WITHOUT_libvlc_release
FAKE_HANDLE_CALL(libvlc_release)
#endif
