/*
 * Starts programs and waits for their end: a recording on a detached thread that reports through a
 * callback, a player on the calling thread. RecordingCount expects one Ended for each Started and
 * switches the indicators off when the count is back at zero.
 */
#include "playback/external_programs.h"

#include <thread>
#include <utility>

namespace playback {

namespace {

constexpr const char* kExecError = "exec error";

}  // namespace

void RunRecording(const platform::ProgramStart& start, const RecordingEndHandOver& handOver) {
  const auto process = platform::StartProgram(start);
  if (!process) {
    handOver(RecordingEnd::kStartFailed);
    return;
  }
  handOver(RecordingEnd(RecordingEnd::kFinished, platform::WaitForProgram(*process)));
}

void StartRecordingThread(platform::ProgramStart start, RecordingEndHandOver handOver) {
  // The thread owns its start and callback, because the caller's may be gone long before the
  // program ends.
  std::thread([start = std::move(start), handOver = std::move(handOver)] {
    RunRecording(start, handOver);
  }).detach();
}

void RunExternalPlayer(const platform::ProgramStart& start, messages::MessageBoxes& messages) {
  const auto process = platform::StartProgram(start);
  if (!process) {
    messages.ShowMessage(kExecError);
    return;
  }
  platform::WaitForProgram(*process);
}

RecordingCount::RecordingCount(std::function<void(bool)> showRecording,
                               messages::MessageBoxes& messages)
    : showRecording_(std::move(showRecording)), messages_(messages) {}

void RecordingCount::Started() {
  ++underWay_;
  showRecording_(true);
}

void RecordingCount::Ended(RecordingEnd end) {
  // The message comes first: while it is open the indicators still show this start.
  if (end == RecordingEnd::kStartFailed) messages_.ShowMessage(kExecError);
  // A failed start was counted by Started too, so it is taken off here as well. With two under
  // way, the first end leaves 1 and the indicators stay on.
  if (--underWay_ == 0) showRecording_(false);
}

}  // namespace playback
