// The binding against the real libvlc: a demo stream of the catalogue service
// plays for a few seconds in a child process, and the service must have delivered
// the stream's segments to it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/catalogue_service_process.h"
#include "support/temp_folder.h"

namespace {

constexpr const char* kPlaySeconds = "3";
constexpr auto kDeadline = std::chrono::seconds(60);

// Runs the smoke player with home as its home folder; its exit status, or -1 when
// it had to be stopped at the deadline.
int RunPlayer(const std::string& streamAddress, const TempFolder& home,
              const TempFolder& settings) {
  const std::string output = (home.Path() / "player.log").string();
  const pid_t child = fork();
  if (child == 0) {
    // No VLC settings: the binding finds libvlc where the dynamic linker does. No
    // sound reaches a sound server or card: ALSA's default device discards it.
    setenv("HOME", home.Path().c_str(), 1);
    setenv("XDG_CONFIG_DIRS", settings.Path().c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    setenv("PULSE_SERVER", ("unix:" + (home.Path() / "no-sound-server").string()).c_str(), 1);
    if (freopen(output.c_str(), "w", stdout) == nullptr || dup2(STDOUT_FILENO, STDERR_FILENO) < 0) {
      _exit(126);
    }
    execl(ONDOLIN_VLC_SMOKE_PLAYER, ONDOLIN_VLC_SMOKE_PLAYER, streamAddress.c_str(), kPlaySeconds,
          static_cast<char*>(nullptr));
    _exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + kDeadline;
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(VlcSmokeTest, RealLibvlcFetchesTheStreamSegments) {
  CatalogueServiceProcess service(std::filesystem::path(ONDOLIN_DEMO_DIR) / "streams");
  TempFolder home;
  home.Write(".asoundrc", "pcm.!default { type null }\n");
  TempFolder noSettings;

  const std::string stream = "/streams/s0/";  // as the service logs the target
  const int status = RunPlayer(
      service.StreamBase() + "/s0/index.m3u8", home, noSettings);
  std::ostringstream playerOutput;
  playerOutput << std::ifstream(home.Path() / "player.log").rdbuf();
  EXPECT_EQ(status, 0) << playerOutput.str();

  int playlists = 0;
  int segments = 0;
  for (const std::string& request : service.RequestLog()) {
    if (request.find(R"("target":")" + stream + "index.m3u8") != std::string::npos) ++playlists;
    if (request.find(R"("target":")" + stream + "seg") != std::string::npos) ++segments;
  }
  EXPECT_GE(playlists, 1);
  EXPECT_GE(segments, 1) << playerOutput.str();
}

}  // namespace
