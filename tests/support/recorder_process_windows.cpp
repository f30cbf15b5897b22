#include "support/recorder_process.h"

// A Windows process has no group to join; the recorder holds its ffmpeg in a job
// object of its own, which is what the tests check.
void KeepInItsOwnGroup(QProcess&) {}

void KillWithItsGroup(QProcess& process) { process.kill(); }
