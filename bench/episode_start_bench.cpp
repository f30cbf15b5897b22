// How long a listener waits for an episode: from the entry of the program's
// double-click handler to libvlc's first request for an audio segment, against a
// minimal libvlc program (ondolin_minimal_vlc_player) from its exec to the same
// request on the same stream, alternating the two; prints both medians and their
// ratio.
//   build/bench/ondolin_episode_start_bench [rounds]
// The program reaches the handler through its start-up chain: keys.txt holds a
// keyword that matches the one series in the catalogue service, whose last episode
// plays. The stream is a demo tone that the benchmark serves itself, noting when
// each request arrives. Both players run in the same surroundings: no VLC settings,
// no sound server, and ALSA's default device a null one. The window runs on Qt's
// offscreen platform unless QT_QPA_PLATFORM or a display says otherwise.
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "exec_command.h"
#include "median.h"
#include "support/catalogue_service_process.h"
#include "support/demo_service.h"
#include "support/temp_folder.h"

namespace {

constexpr auto kDeadline = std::chrono::seconds(30);
constexpr const char* kKeyword = "星空カフェ";
constexpr const char* kSeriesDocument = "series/5A1C001_01";

int64_t MonotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// When a run's first requests for the playlist and for a segment arrived.
struct Arrivals {
  int64_t playlist = 0;
  int64_t segment = 0;
};

// Serves the files of one HLS stream over HTTP on loopback, under /run<N>/ for run N,
// and notes when each run's first requests arrive.
class StreamServer {
 public:
  explicit StreamServer(std::filesystem::path folder) : folder_(std::move(folder)) {
    server_.Get(R"(/run(\d+)/([\w.]+))", [this](const httplib::Request& request,
                                                httplib::Response& response) {
      Note(std::stoi(request.matches[1]), request.matches[2]);
      const std::string file = request.matches[2];
      const std::string bytes = ReadFileBytes(folder_ / file);
      if (bytes.empty()) {
        response.status = 404;
        return;
      }
      response.set_content(
          bytes, file.ends_with(".m3u8") ? "application/vnd.apple.mpegurl" : "video/mp2t");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("the stream server cannot listen");
    listener_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~StreamServer() {
    server_.stop();
    listener_.join();
  }

  std::string Address(int run) const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/run" + std::to_string(run) +
           "/index.m3u8";
  }

  // The run's arrivals once a segment has been asked for; none at the deadline.
  std::optional<Arrivals> WaitForSegment(int run) {
    std::unique_lock lock(mutex_);
    if (!noted_.wait_for(lock, kDeadline, [&] { return arrivals_[run].segment != 0; })) {
      return std::nullopt;
    }
    return arrivals_[run];
  }

 private:
  void Note(int run, const std::string& file) {
    const int64_t now = MonotonicNanoseconds();
    std::lock_guard lock(mutex_);
    int64_t& moment = file.ends_with(".m3u8") ? arrivals_[run].playlist : arrivals_[run].segment;
    if (moment == 0) moment = now;
    noted_.notify_all();
  }

  std::filesystem::path folder_;
  httplib::Server server_;
  int port_ = 0;
  std::thread listener_;
  std::mutex mutex_;
  std::condition_variable noted_;
  std::map<int, Arrivals> arrivals_;
};

// Sets up what both players run in, in work: the program's files and the
// surroundings of a machine without VLC settings or sound.
void PrepareSurroundings(const TempFolder& work, const CatalogueServiceProcess& service) {
  work.Write("keys.txt", std::string(kKeyword) + "\n");
  work.Write("cataloguehost.txt", service.Host() + "\n");
  work.Write("home/.asoundrc", "pcm.!default { type null }\n");
  std::filesystem::create_directory(work.Path() / "no-settings");
  std::filesystem::create_directory(work.Path() / "runtime");
  std::filesystem::permissions(work.Path() / "runtime", std::filesystem::perms::owner_all);
  setenv("HOME", (work.Path() / "home").c_str(), 1);
  unsetenv("XDG_CONFIG_HOME");
  setenv("XDG_CONFIG_DIRS", (work.Path() / "no-settings").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (work.Path() / "runtime").c_str(), 1);
  setenv("PULSE_SERVER", ("unix:" + (work.Path() / "no-sound-server").string()).c_str(), 1);
  setenv("SSL_CERT_FILE", CatalogueServiceProcess::CaFile().c_str(), 1);
  setenv("ONDOLIN_REPORT_EPISODE_START", "1", 1);
}

// The catalogue's one series, which the keyword matches.
void ServeSeries(CatalogueServiceProcess& service) {
  service.SetDocument("new_arrivals",
                      std::string(R"({"corners": [{"id": 1, "title": ")") + kKeyword +
                          R"(", "radio_broadcast": "FM", "corner_name": "", )"
                          R"("onair_date": "毎週月曜", "started_at": "2025-04-01", )"
                          R"("series_site_id": "5A1C001", "corner_site_id": "01"}]})");
}

// The series' one episode, streamed from address.
void ServeEpisode(CatalogueServiceProcess& service, const std::string& address) {
  service.SetDocument(
      kSeriesDocument,
      std::string(R"({"id": 1, "title": ")") + kKeyword +
          R"(", "series_site_id": "5A1C001", "episodes": [{"program_title": ")" + kKeyword +
          R"( 第1回", "onair_date": "2025年5月1日(木)午後10:30放送", "stream_url": ")" + address +
          R"(", "aa_contents_id": "[radio]vod;)" + kKeyword +
          R"(;5A1C001-01;2025-05-01T22:30:00+09:00_2025-05-01T22:45:00+09:00"}]})");
}

// One start of a player: when it started (as it reported, or its exec) and when the
// stream's requests arrived.
struct Start {
  int64_t exec = 0;
  int64_t started = 0;
  Arrivals arrivals;
  double Milliseconds(int64_t moment) const { return static_cast<double>(moment - started) / 1e6; }
};

// The moment the program reported as "episode start" in file, or 0.
int64_t ReportedStart(const std::filesystem::path& file) {
  std::ifstream report(file);
  for (std::string line; std::getline(report, line);) {
    long long moment = 0;
    if (std::sscanf(line.c_str(), "episode start %lld", &moment) == 1) return moment;
  }
  return 0;
}

// Runs command in work for run and ends it once its first segment has been asked
// for. With a reported start, the start is the moment the program printed as
// "episode start", else its exec. The report goes to a file that is read
// afterwards, so that the moment measured wakes no other process.
Start Measure(const std::vector<std::string>& command, const TempFolder& work, StreamServer& server,
              int run, bool reportedStart) {
  const std::filesystem::path report = work.Path() / "report.txt";
  const std::string messages = (work.Path() / "player.log").string();
  Start start;
  std::fflush(stdout);  // or the child would write what is still buffered again
  start.exec = MonotonicNanoseconds();
  const pid_t pid = fork();
  if (pid == 0) {
    if (freopen(report.c_str(), "w", stdout) == nullptr ||
        freopen(messages.c_str(), "w", stderr) == nullptr || chdir(work.Path().c_str()) != 0) {
      _exit(126);
    }
    ExecCommand(command);
  }
  const std::optional<Arrivals> arrivals = server.WaitForSegment(run);
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  start.started = reportedStart ? ReportedStart(report) : start.exec;
  if (!arrivals || start.started == 0) {
    std::fprintf(stderr, "%s: no %s in run %d (its messages: %s)\n", command[0].c_str(),
                 arrivals ? "episode start reported" : "segment requested", run, messages.c_str());
    std::exit(1);
  }
  start.arrivals = *arrivals;
  return start;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 15;
  if (std::getenv("QT_QPA_PLATFORM") == nullptr && std::getenv("DISPLAY") == nullptr) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  std::printf("Qt platform: %s\n", platform != nullptr ? platform : "xcb");

  CatalogueServiceProcess service;
  StreamServer streams(std::filesystem::path(ONDOLIN_DEMO_DIR) / "streams" / "s0");
  TempFolder work;
  PrepareSurroundings(work, service);
  ServeSeries(service);

  std::vector<double> program, minimal, programPlaylist, minimalPlaylist, programExec, ratios;
  int run = 0;
  for (int round = 0; round < rounds; ++round) {
    ServeEpisode(service, streams.Address(++run));
    const Start a = Measure({ONDOLIN_PROGRAM}, work, streams, run, true);
    const Start b =
        Measure({ONDOLIN_MINIMAL_VLC_PLAYER, streams.Address(++run)}, work, streams, run, false);
    program.push_back(a.Milliseconds(a.arrivals.segment));
    programPlaylist.push_back(a.Milliseconds(a.arrivals.playlist));
    programExec.push_back(static_cast<double>(a.arrivals.segment - a.exec) / 1e6);
    minimal.push_back(b.Milliseconds(b.arrivals.segment));
    minimalPlaylist.push_back(b.Milliseconds(b.arrivals.playlist));
    ratios.push_back(program.back() / minimal.back());
    std::printf(
        "round %d: program %.1f ms (playlist at %.1f ms, %.1f ms from its exec), "
        "minimal player %.1f ms (playlist at %.1f ms)\n",
        round + 1, program.back(), programPlaylist.back(), programExec.back(), minimal.back(),
        minimalPlaylist.back());
    std::fflush(stdout);
  }
  const double ratio = Median(program) / Median(minimal);
  std::printf("\nMedians of %d rounds                     program  minimal  ratio  goal\n", rounds);
  std::printf("  start to first segment request (ms)  %7.1f  %7.1f  %5.2f  <= 1.3%s\n",
              Median(program), Median(minimal), ratio, ratio <= 1.3 ? "" : "  MISSED");
  std::printf("  start to playlist request (ms)       %7.1f  %7.1f  %5.2f  (for reference)\n",
              Median(programPlaylist), Median(minimalPlaylist),
              Median(programPlaylist) / Median(minimalPlaylist));
  std::printf("  the program from its exec (ms)       %7.1f\n", Median(programExec));
  std::printf("Ratio of each round: %.2f to %.2f\n",
              *std::min_element(ratios.begin(), ratios.end()),
              *std::max_element(ratios.begin(), ratios.end()));
  return ratio <= 1.3 ? 0 : 2;
}
