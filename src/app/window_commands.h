// What the desktop's side (media controls, sleep inhibitor, notifications) asks of
// the window: the counterpart of WindowListener, through which it hears of changes.
// Every request runs the handler that a click or a key runs, guarded the same way,
// so an error reaches the user as the window's message and never the caller.
#pragma once

#include <cstdint>
#include <optional>

#include "app/window_listener.h"

namespace app {

class WindowCommands {
 public:
  virtual ~WindowCommands() = default;

  // The listener is told of every change from now on; none stops that.
  virtual void SetListener(WindowListener* listener) = 0;

  // What the window's VLC playback shows now.
  virtual VlcStatus PlaybackStatus() const = 0;
  virtual const VlcEpisode& LatestEpisode() const = 0;
  // Playing, with the countdown running: what keeps the machine awake.
  virtual bool CountdownRuns() const = 0;
  // The player's position in milliseconds, and whether it can move.
  virtual std::optional<int64_t> PlaybackPosition() const = 0;
  virtual bool CanSeek() const = 0;
  virtual int Volume() const = 0;  // the volume slider, 0 ... 100

  virtual void PlayPause() = 0;  // as the Pause button or the space key
  virtual void Stop() = 0;       // as the Stop button
  // Moves the position to milliseconds, clamped to 0 ... the broadcast length; while
  // the countdown runs, the countdown goes on from there. Gives the position asked of
  // the player, none when the move failed.
  virtual std::optional<int64_t> Seek(int64_t milliseconds) = 0;
  virtual void SetVolume(int volume) = 0;  // moves the slider, 0 ... 100
  virtual void RaiseWindow() = 0;          // restored, in front, with the focus
  virtual void CloseWindow() = 0;          // as the close button does
};

}  // namespace app
