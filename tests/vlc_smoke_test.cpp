// The binding against the real libvlc: a demo stream of the catalogue service
// plays for a few seconds in a child process, and the service must have delivered
// the stream's segments to it.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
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

int FreeLoopbackPort() {
  const int probe = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  const bool bound = bind(probe, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
                     getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  close(probe);
  return bound ? ntohs(address.sin_port) : 0;
}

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
  const int streamPort = FreeLoopbackPort();
  ASSERT_NE(streamPort, 0);
  CatalogueServiceProcess service(ONDOLIN_DEMO_DIR, streamPort);
  TempFolder home;
  home.Write(".asoundrc", "pcm.!default { type null }\n");
  TempFolder noSettings;

  const std::string stream = "/streams/s0/";
  const int status = RunPlayer(
      "http://127.0.0.1:" + std::to_string(streamPort) + stream + "index.m3u8", home, noSettings);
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
