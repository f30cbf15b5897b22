// For the start-up benchmark: when ONDOLIN_REPORT_FIRST_PAINT is set, the program
// prints "first paint <ns>" on standard output when its first widget paints, <ns>
// being the system's monotonic clock in nanoseconds. Otherwise nothing changes.
#pragma once

class QCoreApplication;

void ReportFirstPaintWhenAsked(QCoreApplication& application);
