// The two runners of ffmpeg and ffplay, and the count of the recordings under way.
#pragma once

#include <functional>

#include "messages/message_boxes.h"
#include "platform/processes.h"

namespace playback {

// How a recording ended: ffmpeg ran and is gone (with its exit code), or it could
// not be started.
struct RecordingEnd {
  enum How { kFinished, kStartFailed };
  // Not explicit: a How alone is an end, with exit code 0.
  RecordingEnd(How way, int code = 0) : how(way), exitCode(code) {}
  bool operator==(How other) const { return how == other; }
  bool operator==(const RecordingEnd&) const = default;

  How how;
  int exitCode;  // ffmpeg's, when it finished
};

// Hands the end of a recording over to the window's thread. The recording thread
// calls it, possibly after the window is gone; it must then do nothing harmful.
using RecordingEndHandOver = std::function<void(RecordingEnd)>;

// Runs on a recording thread: starts the program (RecordingStart makes it hidden),
// waits without a time limit for its end, then hands the end over. Never ends the
// program itself.
void RunRecording(const platform::ProgramStart& start, const RecordingEndHandOver& handOver);

// Starts a thread of its own, which cleans up after itself, running RunRecording on
// copies of start and handOver, and returns at once. Nobody keeps the thread: it
// outlives the window, and the program's end leaves ffmpeg to finish its file.
void StartRecordingThread(platform::ProgramStart start, RecordingEndHandOver handOver);

// Runs on the window's thread: starts the program in its own window and waits for its
// end, so the window does not respond meanwhile. "exec error" when it cannot start.
void RunExternalPlayer(const platform::ProgramStart& start, messages::MessageBoxes& messages);

// The recordings under way, counted on the window's thread, and the indicators that
// show them: on from a start until the last recording under way has ended. A start
// that failed shows "exec error" and then counts as no recording.
class RecordingCount {
 public:
  // showRecording(true) shows a recording under way, showRecording(false) none.
  RecordingCount(std::function<void(bool)> showRecording, messages::MessageBoxes& messages);

  void Started();
  void Ended(RecordingEnd end);

 private:
  std::function<void(bool)> showRecording_;
  messages::MessageBoxes& messages_;
  int underWay_ = 0;
};

}  // namespace playback
