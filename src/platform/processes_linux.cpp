#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/code_page.h"
#include "platform/processes.h"
#include "platform/spawn_arguments_linux.h"

namespace platform {

std::string_view ProgramFileEnding() { return ""; }

SpawnArguments::SpawnArguments(const ProgramStart& start) {
  texts_.push_back(ToSystemCodePage(start.program) + std::string(ProgramFileEnding()));
  for (const std::string& argument : start.arguments) texts_.push_back(ToSystemCodePage(argument));
  for (std::string& text : texts_) argv_.push_back(text.data());
  argv_.push_back(nullptr);
}

std::optional<ProcessHandle> StartProgram(const ProgramStart& start) {
  const SpawnArguments spawn(start);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (start.hidden) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  }
  // A hidden program gets a process group of its own, so that an interrupt typed at
  // the terminal that runs this program does not end it (a recording finishes its file).
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (start.hidden) {
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
  }
  pid_t process = 0;
  // glibc reports a program that cannot be executed as the spawn's own failure.
  const int failure =
      posix_spawn(&process, spawn.Path(), &actions, &attributes, spawn.Argv(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (failure != 0) return std::nullopt;
  return process;
}

int WaitForProgram(ProcessHandle process) {
  int status = 0;
  while (waitpid(static_cast<pid_t>(process), &status, 0) == -1 && errno == EINTR) {
  }
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

std::filesystem::path RunningProgramFolder() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

ProcessId CurrentProcessId() { return getpid(); }

// Signal 0 checks that the process exists; a process of another user answers EPERM.
bool ProcessLives(ProcessId process) {
  return process > 0 && (kill(static_cast<pid_t>(process), 0) == 0 || errno == EPERM);
}

}  // namespace platform
