// What the window tells the desktop's side (media controls, sleep inhibitor,
// notifications) about its VLC playback and its recordings. The window runs the
// same without a listener.
#pragma once

#include <QString>
#include <cstdint>
#include <string>

#include "playback/external_programs.h"

namespace app {

// The episode of the latest VLC start, as the desktop shows it.
struct VlcEpisode {
  int start = 0;  // the number of VLC starts so far in this run, this one included
  std::string title;
  QString seriesTitle;  // as ListBox2 shows it
  std::string streamAddress;
  int32_t broadcastSeconds = 0;  // the length the countdown started from
};

// Stopped while there is no VLC player; each start plays, each PauseClick
// toggles between paused and playing.
enum class VlcStatus { kStopped, kPlaying, kPaused };

class WindowListener {
 public:
  virtual ~WindowListener() = default;
  // The VLC episode, its status, whether its countdown runs, or the volume slider
  // may have changed.
  virtual void PlaybackChanged() = 0;
  // Whether recordings started from the window are under way.
  virtual void RecordingsChanged(bool underWay) = 0;
  // A recording started from the window has ended; fileName is ffmpeg's output
  // file, in the window's working folder.
  virtual void RecordingEnded(playback::RecordingEnd end, const std::string& fileName) = 0;
};

}  // namespace app
