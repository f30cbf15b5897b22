// The baseline of the episode-start benchmark: the fewest libvlc calls that play a
// stream at full volume, linked to libvlc as any program would be, then nothing
// until the benchmark ends it.
//   ondolin_minimal_vlc_player STREAM_ADDRESS
#include <unistd.h>
#include <vlc/vlc.h>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  libvlc_instance_t* instance = libvlc_new(0, nullptr);
  if (instance == nullptr) return 1;
  libvlc_media_t* media = libvlc_media_new_location(instance, argv[1]);
  if (media == nullptr) return 1;
  libvlc_media_player_t* player = libvlc_media_player_new_from_media(media);
  libvlc_media_release(media);
  if (player == nullptr) return 1;
  libvlc_audio_set_volume(player, 100);
  libvlc_media_player_play(player);
  for (;;) pause();
}
