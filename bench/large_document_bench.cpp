// What a large or hostile new-arrivals document costs the two programs: the peak
// resident memory of `ondolin-record search` and of the window (offscreen, its
// start-up search) against the size of the body, beyond the same command's peak on a
// 1-KiB document measured in the same run; and the search's time against the number
// of series.
//   build/bench/ondolin_large_document_bench
// The bodies come from the tests' fault server: bytes that are no document of 1, 16
// and 63 MiB with a length, chunked and until the close; a chunked body over the
// download cap and an endless one; and a valid document of 300,000 series (60 MB).
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "exec_command.h"
#include "median.h"
#include "support/catalogue_service_process.h"
#include "support/fault_tls_server.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kMiB = 1024.0 * 1024.0;
constexpr size_t kCap = size_t{64} << 20;  // the download cap of both programs
constexpr const char* kKeyword = "ジャズ";

// N corners as the catalogue writes them, every one matching kKeyword.
std::string NewArrivals(size_t series) {
  std::string json = R"({"corners":[)";
  char corner[320];
  for (size_t i = 0; i < series; ++i) {
    const int length = std::snprintf(
        corner, sizeof corner,
        R"(%s{"id":%zu,"title":"ジャズ番組 %zu","radio_broadcast":"FM","corner_name":"",)"
        R"("onair_date":"毎週月曜","started_at":"2025-04-01","series_site_id":"Z%06zu",)"
        R"("corner_site_id":"01"})",
        i == 0 ? "" : ",", i, i, i);
    json.append(corner, static_cast<size_t>(length));
  }
  return json + "]}";
}

// What one run of a program held.
struct Held {
  double peakMiB = 0;   // the most it was resident
  double afterMiB = 0;  // resident once its search had ended (the window only)
  double seconds = 0;
  bool ok = false;  // ended well (the recorder) or settled (the window)
};

// Starts command in folder with its output thrown away, and gives its process id.
pid_t Start(const std::vector<std::string>& command, const fs::path& folder, bool window) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  const int null = open("/dev/null", O_WRONLY);
  dup2(null, STDOUT_FILENO);
  dup2(null, STDERR_FILENO);
  if (chdir(folder.c_str()) != 0) _exit(126);
  setenv("SSL_CERT_FILE", CatalogueServiceProcess::CaFile().c_str(), 1);
  setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
  if (window) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("XDG_RUNTIME_DIR", (folder / "runtime").c_str(), 1);
  }
  ExecCommand(command);
}

Held Recorder(const fs::path& folder) {
  const auto started = Clock::now();
  const pid_t pid = Start({ONDOLIN_RECORD_BINARY, "search", kKeyword}, folder, false);
  const ChildEnd end = AwaitChild(pid, started);
  Held held;
  held.seconds = end.seconds;
  held.peakMiB = end.peakMiB;
  held.ok = end.ok;
  return held;
}

// A field of /proc/PID/status in kilobytes.
long StatusKilobytes(pid_t pid, std::string_view field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(field)) return std::strtol(line.c_str() + field.size(), nullptr, 10);
  }
  return 0;
}

// The processor time the process has run, in clock ticks.
long ProcessorTicks(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  size_t at = text.rfind(')');
  long user = 0, system = 0;
  if (at == std::string::npos ||
      std::sscanf(text.c_str() + at + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %ld %ld",
                  &user, &system) != 2)
    return -1;
  return user + system;
}

// The window searches at its start and then waits, with its list or a message box:
// it has settled once it ran no processor time for a second.
Held Window(const fs::path& folder) {
  const auto started = Clock::now();
  const pid_t pid = Start({ONDOLIN_PROGRAM}, folder, true);
  Held held;
  long ticks = -1;
  int quiet = 0;
  while (Clock::now() - started < std::chrono::seconds(180)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    const long now = ProcessorTicks(pid);
    if (now < 0) break;  // it ended
    quiet = now == ticks ? quiet + 1 : 0;
    ticks = now;
    if (quiet == 4) {
      held.ok = true;
      break;
    }
  }
  held.seconds = std::chrono::duration<double>(Clock::now() - started).count();
  held.peakMiB = static_cast<double>(StatusKilobytes(pid, "VmHWM:")) / 1024.0;
  held.afterMiB = static_cast<double>(StatusKilobytes(pid, "VmRSS:")) / 1024.0;
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return held;
}

struct Body {
  std::string name;
  std::string listener;                // the fault server's served_* listener
  std::function<std::string()> bytes;  // served; none for the endless body
  bool document = false;
};

class Bench {
 public:
  Bench() {
    setenv("FAULT_SERVED_FILE", (work_.Path() / "served").c_str(), 1);
    server_.emplace();
    fs::create_directory(work_.Path() / "runtime");
    fs::permissions(work_.Path() / "runtime", fs::perms::owner_all);
    work_.Write("keys.txt", std::string(kKeyword) + "\n");
  }

  // Writes the body for the server and gives its size. The bytes are made afresh for
  // every body and let go before a program starts: a program forked from this one
  // counts what this one holds in its peak (ru_maxrss).
  size_t Serve(const Body& body) {
    work_.Write("served", body.bytes ? body.bytes() : std::string());
    work_.Write("cataloguehost.txt", "localhost:" + std::to_string(server_->Port(body.listener)));
    return fs::file_size(work_.Path() / "served");
  }
  const fs::path& Folder() const { return work_.Path(); }

 private:
  TempFolder work_;
  std::optional<FaultTlsServer> server_;
};

std::string Ratio(double value, double goal) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f (goal <= %.1f)%s", value, goal,
                value <= goal ? "" : " MISSED");
  return text;
}

}  // namespace

int main() {
  Bench bench;
  const Body small{"baseline", "served_length", [] { return NewArrivals(5); }, true};
  std::printf("baseline: a valid document of %zu bytes\n", bench.Serve(small));
  std::vector<double> recorderBase, windowBase;
  for (int i = 0; i < 3; ++i) {
    recorderBase.push_back(Recorder(bench.Folder()).peakMiB);
    windowBase.push_back(Window(bench.Folder()).peakMiB);
  }
  const double recorderBaseline = Median(recorderBase);
  const double windowBaseline = Median(windowBase);
  std::printf("baseline peak: recorder %.1f MiB, window %.1f MiB\n\n", recorderBaseline,
              windowBaseline);

  std::vector<Body> bodies;
  for (const size_t mib : {size_t{1}, size_t{16}, size_t{63}}) {
    for (const char* framing : {"length", "chunked", "to_close"}) {
      bodies.push_back({std::to_string(mib) + " MiB, no document", std::string("served_") + framing,
                        [mib] { return std::string(mib << 20, 'x'); }});
    }
  }
  bodies.push_back(
      {"65 MiB, over the cap", "served_chunked", [] { return std::string(65 << 20, 'x'); }});
  bodies.push_back({"endless", "served_endless", {}});
  for (const char* framing : {"length", "chunked"}) {
    bodies.push_back({"300,000 series", std::string("served_") + framing,
                      [] { return NewArrivals(300'000); }, true});
  }

  std::printf("%-24s %-16s %9s | %-9s %-28s | %-9s %-9s %-28s\n", "body", "listener", "MiB",
              "recorder", "(peak - baseline) / size", "window", "after",
              "(peak - baseline) / size");
  for (const Body& body : bodies) {
    const size_t bytes = bench.Serve(body);
    const Held recorder = Recorder(bench.Folder());
    const Held window = Window(bench.Folder());
    // A hostile body is held to the cap, a valid document to its own size.
    const double size =
        body.document ? static_cast<double>(bytes) / kMiB : static_cast<double>(kCap) / kMiB;
    const double recorderRatio = (recorder.peakMiB - recorderBaseline) / size;
    const double windowRatio = (std::max(window.peakMiB, window.afterMiB) - windowBaseline) / size;
    std::printf("%-24s %-16s %9.1f | %9.1f %-28s | %9.1f %9.1f %-28s%s%s\n", body.name.c_str(),
                body.listener.c_str(), static_cast<double>(bytes) / kMiB, recorder.peakMiB,
                Ratio(recorderRatio, body.document ? 2.0 : 1.3).c_str(), window.peakMiB,
                window.afterMiB, Ratio(windowRatio, body.document ? 3.0 : 1.3).c_str(),
                body.document && !recorder.ok ? " (the recorder failed)" : "",
                window.ok ? "" : " (the window never settled)");
    std::fflush(stdout);
  }
  std::printf("(a body that is no document is measured against the cap, %zu MiB)\n\n", kCap >> 20);

  std::printf("search time, ondolin-record search, median of 3 runs:\n");
  std::vector<std::pair<size_t, double>> times;
  for (const size_t series : {size_t{10000}, size_t{20000}, size_t{40000}, size_t{300000}}) {
    bench.Serve({"series", "served_length", [series] { return NewArrivals(series); }, true});
    std::vector<double> seconds;
    for (int i = 0; i < 3; ++i) seconds.push_back(Recorder(bench.Folder()).seconds);
    times.push_back({series, Median(seconds)});
    std::printf("  %7zu series: %.3f s\n", series, times.back().second);
    std::fflush(stdout);
  }
  std::printf("t(300,000) / t(10,000): %s\n",
              Ratio(times.back().second / times.front().second, 60).c_str());
  std::printf("t(300,000): %s s\n", Ratio(times.back().second, 5).c_str());
  return 0;
}
