/*
 * Runs a helper as a forked child with pipes for its standard input and output, and makes symbolic
 * links.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include "platform/code_page.h"
#include "support/helper_program.h"

namespace fs = std::filesystem;

HelperProgram::HelperProgram(const std::vector<std::string>& command) {
  // Built before the fork, so the child has only system calls to make. The pointers lead into
  // command.
  std::vector<char*> argv;
  for (const std::string& argument : command) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  int input[2];
  int output[2];
  if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ == 0) {
    // Ends with the test: the signal comes when the thread that started it ends (the
    // tests start their servers on their main thread), and the test may have ended
    // before it was asked for.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(127);
    // The copies that dup2 makes lack the close-on-exec flag, so they outlive execv while the
    // original ends close.
    dup2(input[0], STDIN_FILENO);
    dup2(output[1], STDOUT_FILENO);
    execv(argv[0], argv.data());
    // _exit skips the exit handlers and buffers copied from the test program.
    _exit(127);
  }
  // With the child's writing end left open here, reading would never come to the end of the
  // output.
  close(input[0]);
  close(output[1]);
  if (pid_ < 0) {
    close(input[1]);
    close(output[0]);
    throw std::runtime_error("fork failed");
  }
  input_ = input[1];
  output_ = output[0];
}

HelperProgram::~HelperProgram() {
  close(static_cast<int>(input_));
  kill(pid_, SIGTERM);
  // Waits without a limit and reaps the child, so a program that ignores SIGTERM would hang here.
  waitpid(pid_, nullptr, 0);
  close(static_cast<int>(output_));
}

long long HelperProgram::ReadOutput(char* bytes, size_t size) {
  return read(static_cast<int>(output_), bytes, size);
}

std::string LinuxPath(const fs::path& path) { return platform::PathToUtf8(path); }

fs::path LocalPath(const std::string& linuxPath) { return platform::PathFromUtf8(linuxPath); }

FolderLink::FolderLink(const fs::path& folder, fs::path link) : link_(std::move(link)) {
  fs::create_directory_symlink(folder, link_);
}

FolderLink::~FolderLink() {
  // Taking the error code keeps the destructor from throwing; remove deletes the link, not its
  // folder.
  std::error_code ignored;
  fs::remove(link_, ignored);
}
