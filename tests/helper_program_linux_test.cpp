// A helper program ends with a Linux test program that is killed (the Windows tests
// have their own test of this, tests/windows/linux_servers_windows_test.cpp).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/helper_program.h"
#include "support/poll_until.h"

namespace {

TEST(HelperProgramLinuxTest, TheProgramEndsWithATestProgramThatIsKilled) {
  int ids[2];
  ASSERT_EQ(pipe(ids), 0);
  const pid_t testProgram = fork();
  if (testProgram == 0) {
    const HelperProgram program({"/bin/sleep", "1000"});
    const int pid = program.Pid();
    if (write(ids[1], &pid, sizeof pid) != sizeof pid) _exit(1);
    pause();
  }
  close(ids[1]);
  int pid = 0;
  const bool told = read(ids[0], &pid, sizeof pid) == sizeof pid;
  close(ids[0]);
  kill(testProgram, SIGKILL);
  waitpid(testProgram, nullptr, 0);
  ASSERT_TRUE(told);
  EXPECT_TRUE(PollUntil([pid] { return kill(pid, 0) != 0; }));
}

}  // namespace
