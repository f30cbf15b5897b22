#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/program_output.h"
#include "platform/spawn_arguments_linux.h"
#include "platform/termination_signals_linux.h"

extern char** environ;

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// How long a program may take to end after a signal passed on to it (ffmpeg may not
// notice one while a read of its stalled stream blocks) before it is killed.
constexpr std::chrono::seconds kGraceAfterSignal{2};

// The program running now, and a termination signal this process received while
// it ran (or before its start was known), which the handler passes on to it.
std::atomic<pid_t> running{0};
std::atomic<int> received{0};
static_assert(std::atomic<pid_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

void PassOn(int signal) {
  received = signal;
  const pid_t process = running;
  if (process > 0) kill(process, signal);
}

// Passes the requests to end this process on to the program from construction to
// destruction.
class SignalsPassedOn {
 public:
  SignalsPassedOn() : handled_(PassOn) {}
  ~SignalsPassedOn() { running = 0; }
  SignalsPassedOn(const SignalsPassedOn&) = delete;
  SignalsPassedOn& operator=(const SignalsPassedOn&) = delete;

 private:
  TerminationSignalsHandled handled_;
};

// In the child, between fork and exec (only async-signal-safe calls): the program
// is killed when this process ends, however it ends, and gets the pipes. A failed
// exec writes its errno to report.
[[noreturn]] void BecomeProgram(const SpawnArguments& spawn, pid_t parent, int output, int error,
                                int report) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(127);  // the parent ended before the line above
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  const int input = open("/dev/null", O_RDONLY);
  if (input < 0 || dup2(input, STDIN_FILENO) < 0 || dup2(output, STDOUT_FILENO) < 0 ||
      dup2(error, STDERR_FILENO) < 0) {
    _exit(127);
  }
  execve(spawn.Path(), spawn.Argv(), environ);
  const int reason = errno;
  [[maybe_unused]] const ssize_t written = write(report, &reason, sizeof reason);
  _exit(127);
}

// True when the child's exec succeeded: report closes without a word.
bool Started(int report) {
  int reason = 0;
  ssize_t count = 0;
  while ((count = read(report, &reason, sizeof reason)) < 0 && errno == EINTR) {
  }
  return count == 0;
}

// Reads the program's output and error output until both end, handing each piece of
// output to onOutput and keeping the last kErrorOutputLimit bytes of the errors.
// When silenceLimit passes without output, ends the process and gives true.
bool ReadAll(int output, int error, pid_t process,
             std::optional<std::chrono::milliseconds> silenceLimit,
             const std::function<void(std::string_view)>& onOutput, std::string& errors) {
  bool silent = false;
  bool killed = false;
  char buffer[4096];
  pollfd ends[] = {{output, POLLIN, 0}, {error, POLLIN, 0}};
  auto lastOutput = Clock::now();
  std::optional<Clock::time_point> graceEnd;  // once a signal has been passed on
  while (ends[0].fd >= 0 || ends[1].fd >= 0) {
    if (received != 0 && !graceEnd) graceEnd = Clock::now() + kGraceAfterSignal;
    std::optional<Clock::time_point> deadline;
    if (silenceLimit && !killed && ends[0].fd >= 0) deadline = lastOutput + *silenceLimit;
    if (graceEnd && !killed && (!deadline || *graceEnd < *deadline)) deadline = graceEnd;
    int timeout = -1;
    if (deadline) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now());
      timeout = static_cast<int>(std::max<long long>(left.count(), 0));
    }
    const int ready = poll(ends, 2, timeout);
    if (ready == 0) {
      kill(process, SIGKILL);
      killed = true;
      silent = deadline != graceEnd;
      continue;
    }
    if (ready < 0) {
      if (errno == EINTR) continue;
      return silent;
    }
    for (pollfd& end : ends) {
      if (end.fd < 0 || end.revents == 0) continue;
      const ssize_t count = read(end.fd, buffer, sizeof buffer);
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0) {
        end.fd = -1;  // poll passes over it from now on
        continue;
      }
      const std::string_view piece(buffer, static_cast<size_t>(count));
      if (&end == &ends[0]) {
        lastOutput = Clock::now();
        onOutput(piece);
      } else {
        errors += piece;
        if (errors.size() > kErrorOutputLimit) errors.erase(0, errors.size() - kErrorOutputLimit);
      }
    }
  }
  return silent;
}

}  // namespace

ProgramEnd RunProgramReadingOutput(const ProgramStart& start,
                                   const std::function<void(std::string_view)>& onOutput,
                                   std::optional<std::chrono::milliseconds> silenceLimit) {
  const SpawnArguments spawn(start);
  int output[2], error[2], report[2];
  if (pipe2(output, O_CLOEXEC) != 0) return {};
  if (pipe2(error, O_CLOEXEC) != 0) {
    close(output[0]), close(output[1]);
    return {};
  }
  if (pipe2(report, O_CLOEXEC) != 0) {
    close(output[0]), close(output[1]), close(error[0]), close(error[1]);
    return {};
  }
  ProgramEnd end;
  received = 0;
  const SignalsPassedOn passedOn;
  const pid_t parent = getpid();
  const pid_t process = fork();
  if (process == 0) BecomeProgram(spawn, parent, output[1], error[1], report[1]);
  close(output[1]), close(error[1]), close(report[1]);
  if (process > 0) {
    running = process;
    if (const int signal = received) kill(process, signal);
  }
  const bool started = process > 0 && Started(report[0]);
  close(report[0]);
  if (started) {
    end.silent = ReadAll(output[0], error[0], process, silenceLimit, onOutput, end.errorOutput);
  }
  close(output[0]), close(error[0]);
  if (process > 0) {
    int status = 0;
    while (waitpid(process, &status, 0) == -1 && errno == EINTR) {
    }
    if (started && WIFEXITED(status)) end.exitCode = WEXITSTATUS(status);
    if (started && WIFSIGNALED(status)) end.signal = WTERMSIG(status);
  }
  end.passedOn = received;
  return end;
}

bool StandardOutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

}  // namespace platform
