/*
 * Prints monotonic timestamps for two moments of a run, each switched on by an environment
 * variable whose mere presence counts, whatever its value. The first paint is caught by an event
 * filter on the application that removes itself afterwards; the episode start is printed directly
 * by the call.
 */
#include "app/benchmark_report.h"

#include <QCoreApplication>
#include <QEvent>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace app {

namespace {

void PrintMoment(const char* moment) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  std::printf("%s %lld\n", moment, static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
  // Output to a pipe is buffered in blocks, so without the flush a reader would get the line late.
  std::fflush(stdout);
}

// Watches every event of the application until the first paint, then leaves.
class FirstPaintReporter : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      PrintMoment("first paint");
      QCoreApplication::instance()->removeEventFilter(this);
      // The filter is still running here, so its deletion waits for the event loop.
      deleteLater();
    }
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

void ReportFirstPaintWhenAsked(QCoreApplication& application) {
  if (std::getenv("ONDOLIN_REPORT_FIRST_PAINT") == nullptr) return;
  application.installEventFilter(new FirstPaintReporter(&application));
}

void ReportEpisodeStartWhenAsked() {
  // The environment is read on the first call only; later calls reuse the answer.
  static const bool asked = std::getenv("ONDOLIN_REPORT_EPISODE_START") != nullptr;
  if (asked) PrintMoment("episode start");
}

}  // namespace app
