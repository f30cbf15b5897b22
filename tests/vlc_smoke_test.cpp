// The binding against the real libvlc: a demo stream of the catalogue service
// plays in a child process until the service has delivered a segment of it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "support/catalogue_service_process.h"
#include "support/poll_until.h"
#include "support/temp_folder.h"

namespace {

// For libvlc to start and fetch, and for the player to end once told to.
constexpr auto kDeadline = std::chrono::seconds(60);

// The smoke player in a child process with home as its home folder, playing the
// stream until its input is closed.
class SmokePlayer {
 public:
  SmokePlayer(const std::string& streamAddress, const TempFolder& home,
              const TempFolder& settings) {
    const std::string output = (home.Path() / "player.log").string();
    int input[2];
    if (pipe(input) != 0) return;
    child_ = fork();
    if (child_ == 0) {
      // No VLC settings: the binding finds libvlc where the dynamic linker does. No
      // sound reaches a sound server or card: ALSA's default device discards it.
      setenv("HOME", home.Path().c_str(), 1);
      setenv("XDG_CONFIG_DIRS", settings.Path().c_str(), 1);
      unsetenv("XDG_CONFIG_HOME");
      setenv("PULSE_SERVER", ("unix:" + (home.Path() / "no-sound-server").string()).c_str(), 1);
      if (dup2(input[0], STDIN_FILENO) < 0 || freopen(output.c_str(), "w", stdout) == nullptr ||
          dup2(STDOUT_FILENO, STDERR_FILENO) < 0) {
        _exit(126);
      }
      close(input[0]);
      close(input[1]);
      execl(ONDOLIN_VLC_SMOKE_PLAYER, ONDOLIN_VLC_SMOKE_PLAYER, streamAddress.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(input[0]);
    input_ = input[1];
  }
  ~SmokePlayer() { Stop(); }
  SmokePlayer(const SmokePlayer&) = delete;
  SmokePlayer& operator=(const SmokePlayer&) = delete;

  bool Ended() {
    if (!ended_ && child_ > 0 && waitpid(child_, &status_, WNOHANG) == child_) ended_ = true;
    return ended_ || child_ <= 0;
  }

  // Tells the player to stop and waits for its end: its exit status, or -1 when it
  // had to be killed at the deadline.
  int Stop() {
    if (input_ >= 0) close(input_);
    input_ = -1;
    if (!PollUntil([this] { return Ended(); }, kDeadline)) {
      kill(child_, SIGKILL);
      waitpid(child_, &status_, 0);
      ended_ = true;
      return -1;
    }
    return child_ > 0 && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
  }

 private:
  pid_t child_ = -1;
  int input_ = -1;
  int status_ = 0;
  bool ended_ = false;
};

// How many of the requests the service has answered are for targets starting with prefix.
int RequestsFor(const CatalogueServiceProcess& service, const std::string& prefix) {
  int requests = 0;
  for (const std::string& request : service.RequestLog()) {
    if (request.find(R"("target":")" + prefix) != std::string::npos) ++requests;
  }
  return requests;
}

TEST(VlcSmokeTest, RealLibvlcFetchesTheStreamSegments) {
  CatalogueServiceProcess service(std::filesystem::path(ONDOLIN_DEMO_DIR) / "streams");
  TempFolder home;
  home.Write(".asoundrc", "pcm.!default { type null }\n");
  TempFolder noSettings;

  const std::string stream = "/streams/s0/";  // as the service logs the target
  SmokePlayer player(service.StreamBase() + "/s0/index.m3u8", home, noSettings);
  PollUntil([&] { return RequestsFor(service, stream + "seg") > 0 || player.Ended(); }, kDeadline);
  const int status = player.Stop();
  std::ostringstream playerOutput;
  playerOutput << std::ifstream(home.Path() / "player.log").rdbuf();
  EXPECT_EQ(status, 0) << playerOutput.str();
  EXPECT_GE(RequestsFor(service, stream + "index.m3u8"), 1);
  EXPECT_GE(RequestsFor(service, stream + "seg"), 1) << playerOutput.str();
}

}  // namespace
