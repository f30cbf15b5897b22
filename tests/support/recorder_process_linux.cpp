/*
 * Gives each started program a process group of its own, so that one signal also reaches its
 * children.
 */
#include <signal.h>
#include <unistd.h>

#include "support/recorder_process.h"

void KeepInItsOwnGroup(QProcess& process) {
  // Runs in the child between fork and exec, so the group, numbered by the child's own id, exists
  // before the program can start anything.
  process.setChildProcessModifier([] { setpgid(0, 0); });
}

void KillWithItsGroup(QProcess& process) {
  const auto group = static_cast<pid_t>(process.processId());
  // A negative id addresses the whole group. The id is 0 when the process is not running, and kill
  // with 0 would strike the test's own group.
  if (group > 0) kill(-group, SIGKILL);
}
