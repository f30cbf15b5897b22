// What turning a downloaded body into document text costs, against the way it was
// done before (a round trip through Qt's UTF-16 text) measured in the same run:
// time per byte, and the growth of peak memory as a multiple of the body.
#include <benchmark/benchmark.h>

#include <QString>
#include <fstream>
#include <string>

#include "catalogue/fetch_document.h"

namespace {

// A body of about 32 MiB: Japanese text with CR LF line ends and, when asked for,
// a stray invalid byte on every line.
std::string Body(bool withInvalidBytes) {
  const std::string line = std::string("{\"title\":\"午後のジャズアワー\",\"id\":\"AB12") +
                           (withInvalidBytes ? "\xFF" : "") + "\"},\r\n";
  std::string body;
  while (body.size() < (size_t{32} << 20)) body += line;
  return body;
}

// The process's peak resident memory, in bytes; ResetPeak starts it afresh.
long PeakBytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6)) * 1024;
  }
  return 0;
}
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

std::string ThroughUtf16(const std::string& body) {
  std::string text =
      QString::fromUtf8(body.data(), static_cast<qsizetype>(body.size())).toStdString();
  std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
  return text;
}

template <class Convert>
void Measure(benchmark::State& state, Convert convert) {
  const std::string body = Body(state.range(0) != 0);
  long growth = 0;
  for (auto _ : state) {
    ResetPeak();
    const long before = PeakBytes();
    std::string text = convert(body);
    growth = std::max(growth, PeakBytes() - before);
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(body.size()));
  state.counters["peak_growth_per_body"] =
      static_cast<double>(growth) / static_cast<double>(body.size());
}

void BM_DocumentText(benchmark::State& state) { Measure(state, catalogue::DocumentText); }
BENCHMARK(BM_DocumentText)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_DocumentTextThroughUtf16Baseline(benchmark::State& state) { Measure(state, ThroughUtf16); }
BENCHMARK(BM_DocumentTextThroughUtf16Baseline)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
