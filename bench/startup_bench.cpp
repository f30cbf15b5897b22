// The program's start-up against a bare Qt window that shows the same widgets and
// lists the same titles: the time from exec to the first paint, and the resident
// memory once settled, alternating the two several times; prints both medians and
// the ratios. Run it with a display, e.g.:
//   xvfb-run -a build/bench/ondolin_startup_bench [rounds]
// (or with QT_QPA_PLATFORM=offscreen). The program searches at start-up against the
// real catalogue service on loopback, with a keyword that matches about 45 of
// 1,000 corners.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "catalogue_documents.h"
#include "exec_command.h"
#include "median.h"
#include "support/catalogue_service_process.h"
#include "support/temp_folder.h"

namespace {

int64_t MonotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// The resident memory of a process in kilobytes.
long ResidentKilobytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmRSS:")) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return 0;
}

// The processor time all threads of a process have run, in nanoseconds: less
// disturbed by the other work of a loaded machine than the time on the clock.
int64_t ProcessorNanoseconds(pid_t pid) {
  int64_t total = 0;
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& task : std::filesystem::directory_iterator(tasks)) {
    std::ifstream schedstat(task.path() / "schedstat");
    int64_t running = 0;
    schedstat >> running;
    total += running;
  }
  return total;
}

struct Start {
  double milliseconds = 0;           // from exec to the first paint
  double processorMilliseconds = 0;  // run by the process until its first paint
  double megabytes = 0;              // resident once settled
};

// Starts program in folder, waits for its first paint and a settled second, then ends it.
Start Measure(const std::vector<std::string>& command, const std::filesystem::path& folder) {
  int output[2];
  if (pipe(output) != 0) std::abort();
  const int64_t started = MonotonicNanoseconds();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(output[1], STDOUT_FILENO);
    close(output[0]);
    close(output[1]);
    if (chdir(folder.c_str()) != 0) _exit(126);
    setenv("ONDOLIN_REPORT_FIRST_PAINT", "1", 1);
    setenv("SSL_CERT_FILE", CatalogueServiceProcess::CaFile().c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (folder / "runtime").c_str(), 1);
    ExecCommand(command);
  }
  close(output[1]);
  FILE* stream = fdopen(output[0], "r");
  char line[256] = {};
  long long painted = 0;
  while (std::fgets(line, sizeof line, stream) != nullptr &&
         std::sscanf(line, "first paint %lld", &painted) != 1) {
  }
  Start start;
  if (painted != 0) {
    start.milliseconds = static_cast<double>(painted - started) / 1e6;
    start.processorMilliseconds = static_cast<double>(ProcessorNanoseconds(pid)) / 1e6;
    std::this_thread::sleep_for(std::chrono::seconds(1));
    start.megabytes = static_cast<double>(ResidentKilobytes(pid)) / 1024.0;
  }
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  std::fclose(stream);
  if (painted == 0) {
    std::fprintf(stderr, "%s never painted\n", command[0].c_str());
    std::exit(1);
  }
  return start;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 7;
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  const char* display = std::getenv("DISPLAY");
  if (platform == nullptr && display == nullptr) {
    std::fprintf(stderr,
                 "needs a display: run under xvfb-run -a, or set QT_QPA_PLATFORM=offscreen\n");
    return 1;
  }
  std::printf("Qt platform: %s\n",
              platform != nullptr ? platform : ("xcb on DISPLAY " + std::string(display)).c_str());

  const bench::NewArrivals catalogue = bench::MakeNewArrivals(1000);
  CatalogueServiceProcess service;
  service.SetDocument("new_arrivals", catalogue.json);
  TempFolder work;
  std::filesystem::create_directory(work.Path() / "runtime");
  std::filesystem::permissions(work.Path() / "runtime", std::filesystem::perms::owner_all);
  work.Write("keys.txt", std::string(bench::kKeyword) + "\n");
  work.Write("cataloguehost.txt", service.Host() + "\n");
  std::string matches;
  int matched = 0;
  for (const std::string& title : catalogue.titles) {
    if (title.find(bench::kKeyword) == std::string::npos) continue;
    matches += title + "\n";
    ++matched;
  }
  const std::string titles = work.Write("bare/titles.txt", matches).string();
  std::printf("keyword %s matches %d of %zu corners\n", bench::kKeyword, matched,
              catalogue.titles.size());

  const std::vector<std::string> program = {ONDOLIN_PROGRAM};
  const std::vector<std::string> bare = {ONDOLIN_BARE_WINDOW, titles, bench::kKeyword};
  std::vector<double> programTimes, bareTimes, programProcessor, bareProcessor, programMemory,
      bareMemory;
  for (int round = 0; round < rounds; ++round) {
    const Start a = Measure(program, work.Path());
    const Start b = Measure(bare, work.Path());
    std::printf(
        "round %d: program %.1f ms (processor %.1f ms) %.1f MB, bare window %.1f ms "
        "(processor %.1f ms) %.1f MB\n",
        round + 1, a.milliseconds, a.processorMilliseconds, a.megabytes, b.milliseconds,
        b.processorMilliseconds, b.megabytes);
    std::fflush(stdout);
    programTimes.push_back(a.milliseconds);
    programProcessor.push_back(a.processorMilliseconds);
    bareProcessor.push_back(b.processorMilliseconds);
    bareTimes.push_back(b.milliseconds);
    programMemory.push_back(a.megabytes);
    bareMemory.push_back(b.megabytes);
  }
  // Each start of the program searched, so each one downloaded the new arrivals.
  std::printf("the service answered %zu requests\n", service.RequestLog().size());
  const double time = Median(programTimes) / Median(bareTimes);
  const double processor = Median(programProcessor) / Median(bareProcessor);
  const double memory = Median(programMemory) / Median(bareMemory);
  // libcurl's libraries cost memory that a proxy- and IPv6-capable client is worth:
  // the memory goal is a guard against growth beyond them.
  constexpr double kTimeGoal = 1.15;
  constexpr double kMemoryGuard = 1.3;
  std::printf("\nMedians of %d rounds          program  bare window  ratio  goal\n", rounds);
  std::printf("  exec to first paint (ms)  %7.1f  %11.1f  %5.2f  <= %.2f%s\n", Median(programTimes),
              Median(bareTimes), time, kTimeGoal, time <= kTimeGoal ? "" : "  MISSED");
  std::printf("  processor to first paint (ms)%5.1f  %11.1f  %5.2f  (for reference)\n",
              Median(programProcessor), Median(bareProcessor), processor);
  std::printf("  resident once settled (MB)%7.1f  %11.1f  %5.2f  <= %.2f%s\n",
              Median(programMemory), Median(bareMemory), memory, kMemoryGuard,
              memory <= kMemoryGuard ? "" : "  MISSED");
  return time <= kTimeGoal && memory <= kMemoryGuard ? 0 : 2;
}
