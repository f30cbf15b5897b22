// Tells the desktop (org.freedesktop.Notifications on the session bus) that a
// recording started from the window has ended. Without a notification service
// nothing happens, and nothing is said.
#pragma once

#include <QDBusConnection>
#include <string>

#include "playback/external_programs.h"

namespace app {

class RecordingNotifier {
 public:
  explicit RecordingNotifier(QDBusConnection sessionBus);

  // fileName: ffmpeg's output file, relative to the working folder.
  void Ended(playback::RecordingEnd end, const std::string& fileName) const;

 private:
  QDBusConnection bus_;
};

}  // namespace app
