/*
 * Combines the window's countdown, asked afresh at each change, with the recording state last
 * reported, and passes the resulting reason to hold_, empty when neither is active.
 */
#include "app/sleep_watch.h"

namespace app {

SleepWatch::SleepWatch(const WindowCommands& window, Hold hold)
    : window_(window), hold_(std::move(hold)) {}

void SleepWatch::PlaybackChanged() { Tell(); }

void SleepWatch::RecordingsChanged(bool underWay) {
  recording_ = underWay;
  Tell();
}

void SleepWatch::Tell() {
  const bool playing = window_.CountdownRuns();
  if (playing && recording_) {
    hold_("Playing and recording episodes");
  } else if (playing) {
    hold_("Playing an episode");
  } else if (recording_) {
    hold_("Recording an episode");
  } else {
    hold_({});
  }
}

}  // namespace app
