// A stand-in for libvlc that plays nothing: every call is appended, with its
// arguments and result, to the file named by ONDOLIN_FAKE_VLC_LOG, one line each
// ("libvlc_media_new_location instance3 http://x/a.m3u8 -> media4"). Each handle
// it hands out is distinct and named by its kind and a running number; a handle
// it did not hand out is logged as "unknown". Built once per folder; defining
// WITHOUT_<function> leaves that function out.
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

// The calls that take a handle and give nothing back.
#define FAKE_HANDLE_CALL(function) \
  FAKE_EXPORT void function(void* handle) { Log(#function " " + Name(handle)); }

#ifndef WITHOUT_libvlc_media_release
FAKE_HANDLE_CALL(libvlc_media_release)
#endif
#ifndef WITHOUT_libvlc_media_player_pause
FAKE_HANDLE_CALL(libvlc_media_player_pause)
#endif
#ifndef WITHOUT_libvlc_media_player_stop
FAKE_HANDLE_CALL(libvlc_media_player_stop)
#endif
#ifndef WITHOUT_libvlc_media_player_release
FAKE_HANDLE_CALL(libvlc_media_player_release)
#endif
#ifndef WITHOUT_libvlc_release
FAKE_HANDLE_CALL(libvlc_release)
#endif
