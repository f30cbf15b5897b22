// The binding to libvlc, VLC's media library, loaded at run time from VLC's
// install folder: one record per VLC start, and the calls the window makes
// through it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "messages/message_boxes.h"

namespace playback {

// Every libvlc handle is opaque to the program.
using VlcHandle = void*;

// The modules, entry points and handles of one VLC start. An entry point or handle
// that is missing is null; a call through the record is made only when its entry
// point and every handle it takes are present.
struct VlcPlayer {
  void* CoreModule = nullptr;
  void* VlcModule = nullptr;
  void (*libvlc_media_player_pause)(VlcHandle player) = nullptr;
  int (*libvlc_audio_set_volume)(VlcHandle player, int volume) = nullptr;
  VlcHandle (*libvlc_new)(int argc, const char* const* argv) = nullptr;
  VlcHandle (*libvlc_media_new_location)(VlcHandle instance, const char* location) = nullptr;
  VlcHandle (*libvlc_media_player_new_from_media)(VlcHandle media) = nullptr;
  void (*libvlc_media_release)(VlcHandle media) = nullptr;
  int (*libvlc_media_player_play)(VlcHandle player) = nullptr;
  void (*libvlc_media_player_set_hwnd)(VlcHandle player, void* window) = nullptr;
  void (*libvlc_video_set_scale)(VlcHandle player, float scale) = nullptr;
  void (*libvlc_media_add_option)(VlcHandle media, const char* option) = nullptr;
  int (*libvlc_media_player_is_playing)(VlcHandle player) = nullptr;
  void (*libvlc_media_player_stop)(VlcHandle player) = nullptr;
  void (*libvlc_media_player_release)(VlcHandle player) = nullptr;
  void (*libvlc_release)(VlcHandle instance) = nullptr;
  // Optional: only the desktop's media controls use them, to read and move the
  // play position (milliseconds).
  int64_t (*libvlc_media_player_get_time)(VlcHandle player) = nullptr;
  void (*libvlc_media_player_set_time)(VlcHandle player, int64_t time) = nullptr;
  VlcHandle Player = nullptr;
  VlcHandle Instance = nullptr;
  VlcHandle Media = nullptr;  // held only while OpenVlcMedia runs
};

// Loads VLC's two modules from its install folder (they stay loaded until the
// program ends) and looks up the fourteen entry points in libvlc. Each failure is
// reported with its own message and leaves its field null; loading goes on. The two
// time functions are looked up last, without a message when they are missing.
void LoadVlcLibrary(VlcPlayer& record, messages::MessageBoxes& messages);

// Runs LoadVlcLibrary, then creates the instance, a media for streamAddress (UTF-8,
// handed to libvlc in the system's code page) and its player, and drops the media hold. A null from
// libvlc shows no message: the record just ends without a player.
void OpenVlcMedia(VlcPlayer& record, const std::string& streamAddress,
                  messages::MessageBoxes& messages);

// CurrentPlayer: the record of the latest VLC start, or none.
using CurrentVlcPlayer = std::optional<VlcPlayer>;

// Gives back the previous player, opens a new record on streamAddress, makes it
// the current one, and plays it at volume 100.
void StartVlcPlayer(CurrentVlcPlayer& current, const std::string& streamAddress,
                    messages::MessageBoxes& messages);
// Stops and gives back the current player and instance, and clears the reference.
void StopVlcPlayer(CurrentVlcPlayer& current);
// Toggles the current player between paused and playing.
void PauseVlcPlayer(const CurrentVlcPlayer& current);
// Sets the current player's volume in per cent.
void SetVlcVolume(const CurrentVlcPlayer& current, int volume);

// The play position of the current player in milliseconds; none without a player
// or the time functions, or while libvlc has no position.
std::optional<int64_t> VlcPlayerTime(const CurrentVlcPlayer& current);
// True when the current player's position can be moved.
bool VlcPlayerCanSeek(const CurrentVlcPlayer& current);
// Moves the current player to milliseconds, when it can be moved.
void SetVlcPlayerTime(const CurrentVlcPlayer& current, int64_t milliseconds);

}  // namespace playback
