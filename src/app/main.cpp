// Ondolin: finds and plays programmes of an on-demand radio catalogue.
#include <QApplication>
#include <filesystem>

#include "app/benchmark_report.h"
#include "app/desktop_place.h"
#include "app/qt_message_boxes.h"
#include "app/startup.h"
#include "app/window_look.h"
#include "settings/local_settings.h"
#include "settings/user_folders.h"

int main(int argc, char** argv) {
  // Qt needs the application object before any widget is made, and it outlives everything declared
  // after it.
  QApplication application(argc, argv);
  QApplication::setApplicationDisplayName(QStringLiteral("Ondolin"));
  app::ApplyWindowLook();
  // Installed before RunOndolin, so that the first paint cannot be missed.
  app::ReportFirstPaintWhenAsked(application);
  app::QtMessageBoxes messages;
  // The option must match a whole argument but may stand anywhere. Its length is passed
  // explicitly, so no terminating null is needed.
  const bool userFolders = QApplication::arguments().contains(
      QString::fromUtf8(settings::kUserFoldersOption.data(), settings::kUserFoldersOption.size()));
  // The arguments are evaluated first, so the desktop connection is attempted before RunOndolin
  // starts.
  return app::RunOndolin(application, messages,
                         app::StartupOptions{std::filesystem::current_path(),
                                             settings::FixedFfmpegFolder(), userFolders},
                         app::ConnectDesktop());
}
