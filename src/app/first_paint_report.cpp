/*
 * Prints the monotonic time of the application's first paint event when an environment variable
 * asks for it. A filter on the application sees the event before the widget does, prints once and
 * removes itself.
 */
#include "app/first_paint_report.h"

#include <QCoreApplication>
#include <QEvent>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

// Watches every event of the application until the first paint, then leaves.
class FirstPaintReporter : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      timespec now{};
      clock_gettime(CLOCK_MONOTONIC, &now);
      std::printf("first paint %lld\n",
                  static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
      std::fflush(stdout);
      QCoreApplication::instance()->removeEventFilter(this);
      // Deletion is put off because this object's own method is still running.
      deleteLater();
    }
    // The base class returns false, so the paint event still reaches its widget.
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

void ReportFirstPaintWhenAsked(QCoreApplication& application) {
  if (std::getenv("ONDOLIN_REPORT_FIRST_PAINT") == nullptr) return;
  application.installEventFilter(new FirstPaintReporter(&application));
}
