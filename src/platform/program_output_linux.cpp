#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/platform.h"
#include "platform/spawn_arguments_linux.h"

extern char** environ;

namespace platform {

namespace {

// Reads fd until its end, handing each piece to onOutput. When silenceLimit passes
// without output, ends the process and gives true.
bool ReadAll(int fd, pid_t process, std::optional<std::chrono::milliseconds> silenceLimit,
             const std::function<void(std::string_view)>& onOutput) {
  bool silent = false;
  char buffer[4096];
  for (;;) {
    pollfd readable{fd, POLLIN, 0};
    const int timeout = silenceLimit && !silent ? static_cast<int>(silenceLimit->count()) : -1;
    const int ready = poll(&readable, 1, timeout);
    if (ready == 0) {
      kill(process, SIGKILL);
      silent = true;
      continue;
    }
    const ssize_t count = ready < 0 ? -1 : read(fd, buffer, sizeof buffer);
    if (count > 0) {
      onOutput(std::string_view(buffer, static_cast<size_t>(count)));
    } else if (count == 0 || errno != EINTR) {
      return silent;
    }
  }
}

}  // namespace

ProgramEnd RunProgramReadingOutput(const ProgramStart& start,
                                   const std::function<void(std::string_view)>& onOutput,
                                   std::optional<std::chrono::milliseconds> silenceLimit) {
  const SpawnArguments spawn(start);

  int output[2];
  if (pipe2(output, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t process = 0;
  const int failure = posix_spawn(&process, spawn.Path(), &actions, nullptr, spawn.Argv(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(output[1]);
  ProgramEnd end;
  if (failure == 0) end.silent = ReadAll(output[0], process, silenceLimit, onOutput);
  close(output[0]);
  if (failure != 0) return end;

  int status = 0;
  while (waitpid(process, &status, 0) == -1 && errno == EINTR) {
  }
  if (WIFEXITED(status)) end.exitCode = WEXITSTATUS(status);
  return end;
}

bool StandardOutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

}  // namespace platform
