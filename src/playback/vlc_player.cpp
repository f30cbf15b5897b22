/*
 * Plays a stream through libvlc, calling it by function pointers looked up at run time.
 * StartVlcPlayer gives back the earlier player, lets OpenVlcMedia load the modules and create
 * instance, media and player in turn, then stores the record and starts playback. Each creation
 * needs the handle from the one before, so a null makes the later ones fall away. The calls for
 * stopping, pausing, volume and position work on the stored record and do nothing without a
 * player.
 */
#include "playback/vlc_player.h"

#include "platform/code_page.h"
#include "platform/modules.h"
#include "platform/program_places.h"
#include "settings/local_settings.h"

namespace playback {

namespace {

// In per cent: libvlc takes 0 as mute and 100 as the nominal level.
constexpr int kStartVolume = 100;

// True when the entry point and every handle it takes are present.
template <class EntryPoint, class... Handles>
bool Callable(EntryPoint entryPoint, Handles... handles) {
  // The fold over an empty pack is true, so Callable(libvlc_new), which passes no handle, tests
  // the entry point alone.
  return entryPoint != nullptr && ((handles != nullptr) && ...);
}

void* LoadVlcModule(const std::string& folder, std::string_view file) {
  return platform::LoadModule(folder + platform::PathSeparator() + std::string(file));
}

std::string LoadingError(std::string_view file) { return std::string(file) + " loading error"; }

// failure: the message for a missing entry point, or null for an optional one.
template <class EntryPoint>
void LookUp(const VlcPlayer& record, EntryPoint& field, const char* name, const char* failure,
            messages::MessageBoxes& messages) {
  // The cast takes its type from the field and nothing checks it against the library, so the
  // signatures declared in VlcPlayer must match libvlc's own.
  field = reinterpret_cast<EntryPoint>(platform::ModuleSymbol(record.VlcModule, name));
  if (field == nullptr && failure != nullptr) messages.ShowMessage(failure);
}

}  // namespace

void LoadVlcLibrary(VlcPlayer& record, messages::MessageBoxes& messages) {
  const std::string folder = settings::ReadVlcInstallDir();
  // libvlc depends on libvlccore, which is therefore loaded first; libvlc's
  // failure is reported first all the same.
  record.CoreModule = LoadVlcModule(folder, platform::VlcCoreModuleFile());
  record.VlcModule = LoadVlcModule(folder, platform::VlcModuleFile());
  if (record.VlcModule == nullptr) messages.ShowMessage(LoadingError(platform::VlcModuleFile()));
  if (record.CoreModule == nullptr) {
    messages.ShowMessage(LoadingError(platform::VlcCoreModuleFile()));
  }

  // The order of the lookups, and the wording of their messages, are the program's own.
  const auto lookUp = [&](auto& field, const char* name, const char* failure) {
    // The auto& parameter keeps each field's own pointer type, which LookUp needs for its cast.
    LookUp(record, field, name, failure, messages);
  };
  lookUp(record.libvlc_media_player_pause, "libvlc_media_player_pause",
         "getting libvlc_media_player_pause is failed");
  lookUp(record.libvlc_audio_set_volume, "libvlc_audio_set_volume",
         "getting libvlc_autio_set_volume is failed");
  lookUp(record.libvlc_new, "libvlc_new", "getting libvlc_new is failed");
  lookUp(record.libvlc_media_new_location, "libvlc_media_new_location",
         "getting libvlc_media_new_location is failed");
  lookUp(record.libvlc_media_player_new_from_media, "libvlc_media_player_new_from_media",
         "getting libvlc_player_new_from_media is failed");
  lookUp(record.libvlc_media_release, "libvlc_media_release",
         "getting libvlc_media_release is failed");
  lookUp(record.libvlc_video_set_scale, "libvlc_video_set_scale",
         "getting libvlc_video_set_scale is failed");
  lookUp(record.libvlc_media_player_play, "libvlc_media_player_play",
         "getting libvlc_media_player_play is failed");
  lookUp(record.libvlc_media_add_option, "libvlc_media_add_option",
         "getting libvlc_media_add_option is failed");
  lookUp(record.libvlc_media_player_is_playing, "libvlc_media_player_is_playing",
         "getting libvlc_media_player_is_playing is failed");
  lookUp(record.libvlc_media_player_set_hwnd, "libvlc_media_player_set_hwnd",
         "getting libvlc_media_player_set_hwnd is failed");
  lookUp(record.libvlc_media_player_stop, "libvlc_media_player_stop",
         "getting libvlc_media_player_stop is failed");
  lookUp(record.libvlc_media_player_release, "libvlc_media_player_release",
         "getting libvlc_media_player_release is failed");
  lookUp(record.libvlc_release, "libvlc_release", "getting libvlc_release is failed");

  // A library without these plays as well; it just cannot be moved.
  lookUp(record.libvlc_media_player_get_time, "libvlc_media_player_get_time", nullptr);
  lookUp(record.libvlc_media_player_set_time, "libvlc_media_player_set_time", nullptr);
}

void OpenVlcMedia(VlcPlayer& record, const std::string& streamAddress,
                  messages::MessageBoxes& messages) {
  // No result is checked here: a module or function that failed to load shows up below as a null
  // field.
  LoadVlcLibrary(record, messages);
  if (Callable(record.libvlc_new)) record.Instance = record.libvlc_new(0, nullptr);
  if (Callable(record.libvlc_media_new_location, record.Instance)) {
    // libvlc reads the address in the system's code page.
    const std::string location = platform::ToSystemCodePage(streamAddress);
    record.Media = record.libvlc_media_new_location(record.Instance, location.c_str());
  }
  // Media keeps its pointer value after the release that follows, so nothing may use that field
  // once this function has returned.
  if (Callable(record.libvlc_media_player_new_from_media, record.Media)) {
    record.Player = record.libvlc_media_player_new_from_media(record.Media);
  }
  // The player keeps a hold of its own on the media.
  if (Callable(record.libvlc_media_release, record.Media))
    record.libvlc_media_release(record.Media);
}

void StartVlcPlayer(CurrentVlcPlayer& current, const std::string& streamAddress,
                    messages::MessageBoxes& messages) {
  // An earlier player would play on out of reach of Stop and Pause.
  StopVlcPlayer(current);
  // A fresh record for each start, so that no handle or entry point of an earlier one can carry
  // over.
  VlcPlayer record;
  OpenVlcMedia(record, streamAddress, messages);
  // Stored even when no player came about, so a filled current does not prove there is a player;
  // the functions below therefore test Player as well. The copy holds the same raw pointers as
  // record, and from here on StopVlcPlayer is what gives them back.
  current = record;
  if (Callable(record.libvlc_audio_set_volume, record.Player)) {
    record.libvlc_audio_set_volume(record.Player, kStartVolume);
  }
  if (Callable(record.libvlc_media_player_play, record.Player)) {
    // Returns before the stream is running, as libvlc opens it on threads of its own. Until then
    // VlcPlayerTime may have no position to give.
    record.libvlc_media_player_play(record.Player);
  }
}

void StopVlcPlayer(CurrentVlcPlayer& current) {
  // The instance is given back only with a player.
  if (current && current->Player != nullptr) {
    // A reference into current, so the reset has to stay after the last use of record.
    const VlcPlayer& record = *current;
    if (Callable(record.libvlc_media_player_stop, record.Player)) {
      // The order matters: playback ends first, then the player goes, and last the instance it was
      // created from.
      record.libvlc_media_player_stop(record.Player);
    }
    if (Callable(record.libvlc_media_player_release, record.Player)) {
      record.libvlc_media_player_release(record.Player);
    }
    if (Callable(record.libvlc_release, record.Instance)) record.libvlc_release(record.Instance);
  }
  // Also clears a record that never got a player. A second call then finds nothing and does
  // nothing, which lets StartVlcPlayer call this every time.
  current.reset();
}

void PauseVlcPlayer(const CurrentVlcPlayer& current) {
  // The record is tested first, because reaching through an empty optional is undefined behaviour.
  if (current && Callable(current->libvlc_media_player_pause, current->Player)) {
    current->libvlc_media_player_pause(current->Player);
  }
}

void SetVlcVolume(const CurrentVlcPlayer& current, int volume) {
  if (current && Callable(current->libvlc_audio_set_volume, current->Player)) {
    // The value is passed on without clamping. It lasts only as long as this player, since the
    // next StartVlcPlayer sets kStartVolume again.
    current->libvlc_audio_set_volume(current->Player, volume);
  }
}

std::optional<int64_t> VlcPlayerTime(const CurrentVlcPlayer& current) {
  if (!current || !Callable(current->libvlc_media_player_get_time, current->Player)) return {};
  const int64_t milliseconds = current->libvlc_media_player_get_time(current->Player);
  // Zero is a real position, the very start, so only negative values count as none.
  if (milliseconds < 0) return {};  // libvlc's -1: no media position yet
  return milliseconds;
}

// Asks for the reading function as well as the moving one, so a library that has just one of them
// counts as not movable. Whether the stream itself allows seeking is not asked.
bool VlcPlayerCanSeek(const CurrentVlcPlayer& current) {
  return current && Callable(current->libvlc_media_player_get_time, current->Player) &&
         Callable(current->libvlc_media_player_set_time, current->Player);
}

void SetVlcPlayerTime(const CurrentVlcPlayer& current, int64_t milliseconds) {
  // The same test that callers can ask, so a move is tried exactly when VlcPlayerCanSeek says yes.
  if (VlcPlayerCanSeek(current))
    current->libvlc_media_player_set_time(current->Player, milliseconds);
}

}  // namespace playback
