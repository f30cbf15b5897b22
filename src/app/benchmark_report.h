// For the benchmarks: moments of the program's run printed on standard output as
// "<moment> <ns>", <ns> being the system's monotonic clock in nanoseconds, each
// only when its variable is set. Otherwise nothing changes.
#pragma once

class QCoreApplication;

namespace app {

// "first paint" when the first widget paints (ONDOLIN_REPORT_FIRST_PAINT).
void ReportFirstPaintWhenAsked(QCoreApplication& application);

// "episode start" now (ONDOLIN_REPORT_EPISODE_START): called as an episode's
// double-click is handled.
void ReportEpisodeStartWhenAsked();

}  // namespace app
