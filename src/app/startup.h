// The program's start, run and stop.
#pragma once

#include <QApplication>
#include <filesystem>

#include "app/desktop_place.h"
#include "messages/message_boxes.h"

namespace app {

struct StartupOptions {
  std::filesystem::path workingFolder;
  std::string fixedFfmpegFolder;
  bool userFolders = false;  // started from the launcher: the user's folders instead
};

// Makes the user's settings and audio folders when missing, makes the audio folder
// the current one (recordings land in the current folder) and gives the settings
// folder, where the window then reads its files.
std::filesystem::path EnterUserFolders();

// Creates the window (running its start-up steps), shows it and runs the message
// loop until the window is closed or the program is asked to end; the window has
// the place on the desktop (media controls, sleep inhibitor, notifications) that
// desktop makes, if any. An error that escapes the window's construction is shown with the
// general error display and the window is never shown. Always returns 0.
int RunOndolin(QApplication& application, messages::MessageBoxes& messages,
               const StartupOptions& options, const DesktopPlace& desktop = {});

}  // namespace app
