// Ondolin: finds and plays programmes of an on-demand radio catalogue.
#include <QApplication>
#include <filesystem>

#include "app/first_paint_report.h"
#include "app/qt_message_boxes.h"
#include "app/startup.h"
#include "app/window_look.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationDisplayName(QStringLiteral("Ondolin"));
  ApplyWindowLook();
  ReportFirstPaintWhenAsked(application);
  QtMessageBoxes messages;
  return RunOndolin(application, messages,
                    StartupOptions{std::filesystem::current_path(), platform::FixedFfmpegFolder()},
                    ConnectDesktopBuses());
}
