// How long ondolin-record takes to record a long demo episode over a slow link: its
// stream comes through the tests' delaying relay at 0, 50 and 200 ms per
// round trip while the catalogue's documents do not. In the same run, at each delay:
// a bare ffmpeg copy of the relayed address (the floor when ffmpeg reads the
// stream), the recorder fetching the segments itself, the recorder on a copy of the
// playlist with a tag it does not know (which it leaves to ffmpeg, as it did before
// it fetched), and the fetch with other numbers of connections. Peak resident
// memory is a run's largest process: the recorder or the ffmpeg it started.
//   build/bench/ondolin_record_link_bench [STREAM]
// STREAM is a demo stream below streams/, the 55-minute s2/3300s.m3u8 (330
// segments) unless told.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "exec_command.h"
#include "median.h"
#include "support/delaying_relay.h"
#include "support/demo_service.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The copy of the stream in the streams folder, with a tag the recorder does not know.
constexpr const char* kFallbackStream = "unknown-tag.m3u8";
constexpr const char* kFallbackNote = "ffmpeg reads the stream itself";
constexpr int kDefaultConnections = 8;

struct Ran {
  ChildEnd end;
  std::string output;  // stdout and stderr
};

// Runs command in a working folder of its own that names the catalogue service, with
// a history of its own.
Ran RunFresh(const std::vector<std::string>& command, const std::string& catalogueHost) {
  const TempFolder run;
  const fs::path work = run.Path() / "work";
  run.Write("work/cataloguehost.txt", catalogueHost);
  const std::string output = (run.Path() / "output.txt").string();
  const std::string data = (run.Path() / "data").string();
  const std::string caFile = CatalogueServiceProcess::CaFile();
  const auto started = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int log = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, STDIN_FILENO);
    dup2(log, STDOUT_FILENO);
    dup2(log, STDERR_FILENO);
    if (chdir(work.c_str()) != 0) _exit(126);
    setenv("SSL_CERT_FILE", caFile.c_str(), 1);
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    ExecCommand(command);
  }
  return {AwaitChild(pid, started), ReadFileBytes(output)};
}

// The playlist with a tag line the recorder does not know, its segments named from
// the streams folder.
std::string FallbackPlaylist(const std::string& playlist, const std::string& stream) {
  const std::string folder = fs::path(stream).parent_path().string() + "/";
  std::string copy;
  size_t start = 0;
  while (start < playlist.size()) {
    const size_t end = std::min(playlist.find('\n', start), playlist.size());
    const std::string line = playlist.substr(start, end - start);
    copy += (line.empty() || line.starts_with('#') ? line : folder + line) + "\n";
    if (line == "#EXTM3U") copy += "#EXT-X-ONDOLIN-BENCH:1\n";
    start = end + 1;
  }
  return copy;
}

struct Listed {
  int segments = 0;
  double seconds = 0;
};

Listed ListedIn(const std::string& playlist) {
  Listed listed;
  for (size_t at = playlist.find("#EXTINF:"); at != std::string::npos;
       at = playlist.find("#EXTINF:", at + 1)) {
    ++listed.segments;
    listed.seconds += std::strtod(playlist.c_str() + at + 8, nullptr);
  }
  return listed;
}

// An identifier whose times give the broadcast the length of seconds.
std::string BroadcastId(double seconds) {
  const int end = 9 * 3600 + static_cast<int>(std::lround(seconds));
  char id[96];
  std::snprintf(id, sizeof id,
                "x;T999-01;2025-05-01T09:00:00+09:00_2025-05-01T%02d:%02d:%02d+09:00", end / 3600,
                end / 60 % 60, end % 60);
  return id;
}

struct Contender {
  std::string name;
  enum { kBareFfmpeg, kFallback, kFetch } kind;
  int connections = kDefaultConnections;
  bool extra = false;  // a variant of the fetch, run fewer times
};

struct Delay {
  int milliseconds;
  int runs;       // of bare ffmpeg, the fallback and the default fetch
  int extraRuns;  // of the other numbers of connections
};

class Bench {
 public:
  explicit Bench(std::string stream) : stream_(std::move(stream)) {
    const std::string playlist = ReadFileBytes(demo_.Streams().Path() / stream_);
    if (playlist.empty()) throw std::runtime_error("the demo has no stream " + stream_);
    listed_ = ListedIn(playlist);
    demo_.Streams().Write(kFallbackStream, FallbackPlaylist(playlist, stream_));
    demo_.AddCorner(kFetchedTitle, "T998");
    demo_.AddCorner(kFallbackTitle, "T999");
  }

  const std::string& Stream() const { return stream_; }
  const Listed& StreamListed() const { return listed_; }
  int StreamPort() const { return demo_.Service().StreamPort(); }

  // Sends the series' streams through a relay on port.
  void Relay(int port) {
    address_ = "http://127.0.0.1:" + std::to_string(port) + "/streams/";
    const std::string id = BroadcastId(listed_.seconds);
    demo_.SetEpisodes("T998", {{std::string(kFetchedTitle) + " 1", address_ + stream_, id}});
    demo_.SetEpisodes("T999",
                      {{std::string(kFallbackTitle) + " 1", address_ + kFallbackStream, id}});
  }

  Ran Run(const Contender& contender) const {
    switch (contender.kind) {
      case Contender::kBareFfmpeg:
        return RunFresh({ONDOLIN_FFMPEG, "-nostdin", "-loglevel", "error", "-y", "-http_seekable",
                         "0", "-i", address_ + stream_, "-vn", "-acodec", "copy", "out.m4a"},
                        demo_.Service().Host());
      case Contender::kFallback:
        return Record({}, kFallbackTitle, true);
      case Contender::kFetch:
        return Record({"--connections", std::to_string(contender.connections)}, kFetchedTitle,
                      false);
    }
    return {};
  }

 private:
  static constexpr const char* kFetchedTitle = "Slow Link Fetched";
  static constexpr const char* kFallbackTitle = "Slow Link Read By ffmpeg";

  // One attempt, so that a failure is told rather than tried again after a pause;
  // failed too when the run took the other path.
  Ran Record(std::vector<std::string> options, const std::string& title, bool fallback) const {
    std::vector<std::string> command = {ONDOLIN_RECORD_BINARY, "record", "--attempts", "1"};
    command.insert(command.end(), options.begin(), options.end());
    command.push_back("^" + title + "$");
    Ran ran = RunFresh(command, demo_.Service().Host());
    ran.end.ok = ran.end.ok && (ran.output.find(kFallbackNote) != std::string::npos) == fallback;
    return ran;
  }

  DemoCatalogueService demo_;
  std::string stream_;
  Listed listed_;
  std::string address_;
};

struct Row {
  std::vector<double> seconds;
  std::vector<double> peaks;
  int failures = 0;
  double Seconds() const { return seconds.empty() ? 0 : Median(seconds); }
  double Peak() const { return peaks.empty() ? 0 : Median(peaks); }
};

std::string Goal(bool met) { return met ? "met" : "MISSED"; }

void Report(const Delay& delay, const std::vector<Contender>& contenders,
            const std::vector<Row>& rows) {
  std::printf("\nround trip %d ms\n  %-34s %5s %9s %9s\n", delay.milliseconds, "", "runs",
              "seconds", "peak MiB");
  for (size_t i = 0; i < contenders.size(); ++i) {
    const int failures = rows[i].failures;
    std::printf(
        "  %-34s %5zu %9.2f %9.1f%s\n", contenders[i].name.c_str(), rows[i].seconds.size(),
        rows[i].Seconds(), rows[i].Peak(),
        failures ? ("  (" + std::to_string(failures) + " FAILED, times kept)").c_str() : "");
  }
  const double bare = rows[0].Seconds();
  const double fallback = rows[1].Seconds();
  const double fetch = rows[2].Seconds();
  const double toBare = fetch / bare;
  const double toFallback = fetch / fallback;
  const double more = rows[2].Peak() - rows[1].Peak();
  if (delay.milliseconds == 0) {
    std::printf("  new / bare ffmpeg      %6.3f\n", toBare);
    std::printf(
        "  new / today's path     %6.3f  (new - today's %+.2f s; goal <= 1.1 or <= +0.3 s: %s)\n",
        toFallback, fetch - fallback, Goal(toFallback <= 1.1 || fetch - fallback <= 0.3).c_str());
  } else {
    std::printf("  new / bare ffmpeg      %6.3f  (goal <= 0.2: %s)\n", toBare,
                Goal(toBare <= 0.2).c_str());
    std::printf("  new / today's path     %6.3f\n", toFallback);
  }
  std::printf("  peak new - today's   %+8.1f MiB  (goal <= +64: %s)\n", more,
              Goal(more <= 64).c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  Bench bench(argc > 1 ? argv[1] : "s2/3300s.m3u8");
  std::vector<Contender> contenders = {{"bare ffmpeg", Contender::kBareFfmpeg},
                                       {"today's path (ffmpeg reads it)", Contender::kFallback},
                                       {"new path, 8 connections (default)", Contender::kFetch}};
  for (const int connections : {4, 6, 12}) {
    contenders.push_back({"new path, " + std::to_string(connections) + " connections",
                          Contender::kFetch, connections, true});
  }
  rusage self{};
  getrusage(RUSAGE_SELF, &self);
  std::printf(
      "%s (%d segments, %.0f s) through the relay; times are medians.\n"
      "A run's peak counts at least this program's own, %.1f MiB, inherited at fork.\n",
      bench.Stream().c_str(), bench.StreamListed().segments, bench.StreamListed().seconds,
      static_cast<double>(self.ru_maxrss) / 1024.0);

  for (const Delay& delay : {Delay{0, 5, 3}, Delay{50, 2, 1}, Delay{200, 1, 1}}) {
    const DelayingRelay relay(bench.StreamPort(), std::chrono::milliseconds(delay.milliseconds));
    bench.Relay(relay.Port());
    std::vector<Row> rows(contenders.size());
    // Rounds of every contender in turn, so that the machine's load falls on all.
    for (int round = 0; round < delay.runs; ++round) {
      for (size_t i = 0; i < contenders.size(); ++i) {
        if (round >= (contenders[i].extra ? delay.extraRuns : delay.runs)) continue;
        const Ran ran = bench.Run(contenders[i]);
        if (!ran.end.ok) {
          ++rows[i].failures;
          std::fprintf(stderr, "%s failed at %d ms:\n%s\n", contenders[i].name.c_str(),
                       delay.milliseconds, ran.output.c_str());
        }
        rows[i].seconds.push_back(ran.end.seconds);
        rows[i].peaks.push_back(ran.end.peakMiB);
      }
    }
    Report(delay, contenders, rows);
  }
  return 0;
}
