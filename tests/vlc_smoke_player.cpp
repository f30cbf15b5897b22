// Plays a stream through the program's libvlc binding until its input ends, then
// stops it: the child process of the smoke test against the real libvlc, which runs
// it with a home folder of its own.
//   vlc_smoke_player STREAM_ADDRESS
// Exits with 0 when the binding showed no message and made a player.
#include <cstdio>

#include "playback/vlc_player.h"

namespace {

class PrintedMessages : public messages::MessageBoxes {
 public:
  void ShowMessage(const std::string& text) override { Print(text); }
  void ShowError(const std::string& text) override { Print(text); }
  bool Shown() const { return shown_; }

 private:
  void Print(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    shown_ = true;
  }
  bool shown_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vlc_smoke_player STREAM_ADDRESS\n");
    return 2;
  }
  PrintedMessages messages;
  playback::CurrentVlcPlayer current;
  playback::StartVlcPlayer(current, argv[1], messages);
  const bool playing = current->Player != nullptr;
  while (std::getchar() != EOF) {
  }
  playback::StopVlcPlayer(current);
  return playing && !messages.Shown() ? 0 : 1;
}
