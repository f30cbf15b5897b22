#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/platform.h"
#include "platform/spawn_arguments_linux.h"

extern char** environ;

namespace platform {

namespace {

// Reads fd until its end, handing each piece to onOutput.
void ReadAll(int fd, const std::function<void(std::string_view)>& onOutput) {
  char buffer[4096];
  for (;;) {
    const ssize_t count = read(fd, buffer, sizeof buffer);
    if (count > 0) {
      onOutput(std::string_view(buffer, static_cast<size_t>(count)));
    } else if (count == 0 || errno != EINTR) {
      return;
    }
  }
}

}  // namespace

std::optional<int> RunProgramReadingOutput(const ProgramStart& start,
                                           const std::function<void(std::string_view)>& onOutput) {
  const SpawnArguments spawn(start);

  int output[2];
  if (pipe2(output, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t process = 0;
  const int failure = posix_spawn(&process, spawn.Path(), &actions, nullptr, spawn.Argv(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(output[1]);
  if (failure == 0) ReadAll(output[0], onOutput);
  close(output[0]);
  if (failure != 0) return std::nullopt;

  int status = 0;
  while (waitpid(process, &status, 0) == -1 && errno == EINTR) {
  }
  if (!WIFEXITED(status)) return std::nullopt;
  return WEXITSTATUS(status);
}

bool StandardOutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

}  // namespace platform
