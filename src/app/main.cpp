// Ondolin: finds and plays programmes of an on-demand radio catalogue.
#include <QApplication>
#include <QFontDatabase>
#include <QStyleFactory>
#include <filesystem>

#include "app/first_paint_report.h"
#include "app/qt_message_boxes.h"
#include "app/startup.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationDisplayName(QStringLiteral("Ondolin"));
  if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion")))
    QApplication::setStyle(style);
  for (const std::string& file : platform::ExtraFontFiles()) {
    QFontDatabase::addApplicationFont(QString::fromStdString(file));
  }
  ReportFirstPaintWhenAsked(application);
  QtMessageBoxes messages;
  return RunOndolin(application, messages,
                    StartupOptions{std::filesystem::current_path(), platform::FixedFfmpegFolder()});
}
