// The catalogue walk against a raw RapidJSON pass over the same bytes with the same
// parse flags, measured side by side in one run; prints the ratios and their goals.
//   build/bench/ondolin_bench
// Runs nine interleaved repetitions by default and compares the medians of the CPU
// time per run; any Google Benchmark flag given overrides that.
#include <benchmark/benchmark.h>
#include <rapidjson/reader.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "catalogue/corner_search.h"
#include "catalogue_documents.h"
#include "documents/episode_list.h"
#include "support/allocation_count.h"

namespace {

// Makes each document once and keeps it for the whole run, so benchmarks given the same count read
// the very same bytes and later repetitions do not build them again. References stay valid because
// a std::map does not move its elements when others are added. Callers fetch the text before their
// timed loop, which keeps the making out of the measurement.
const bench::NewArrivals& NewArrivalsOf(int64_t corners) {
  static std::map<int64_t, bench::NewArrivals> made;
  auto [at, inserted] = made.try_emplace(corners);
  if (inserted) at->second = bench::MakeNewArrivals(static_cast<size_t>(corners));
  return at->second;
}

const std::string& SeriesOf(int64_t episodes) {
  static std::map<int64_t, std::string> made;
  auto [at, inserted] = made.try_emplace(episodes);
  if (inserted) at->second = bench::MakeSeries(static_cast<size_t>(episodes));
  return at->second;
}

// The flags the document cursor reads with.
constexpr unsigned kCursorFlags = rapidjson::kParseIterativeFlag |
                                  rapidjson::kParseValidateEncodingFlag |
                                  rapidjson::kParseNumbersAsStringsFlag;

// The baseline: the handler accepts every event and does nothing with it, so the time is that of
// the parser alone. The flags are a template parameter because Reader::Parse takes them as one.
template <unsigned flags>
void RawPass(const std::string& text) {
  rapidjson::BaseReaderHandler<> ignore;
  rapidjson::MemoryStream input(text.data(), text.size());
  rapidjson::Reader reader;
  // A parse error would end the pass early and make the baseline look faster than it is, so it
  // stops the whole run instead.
  if (reader.Parse<flags>(input, ignore).IsError()) std::abort();
}

// To be called after the timed loop, when iterations() holds the number of passes done.
void SetBytes(benchmark::State& state, const std::string& text) {
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void BM_RawCorners(benchmark::State& state) {
  const std::string& text = NewArrivalsOf(state.range(0)).json;
  for (auto _ : state) RawPass<kCursorFlags>(text);
  SetBytes(state, text);
}

// Clears only the encoding check from the cursor's flags; the difference from BM_RawCorners is
// what validating the UTF-8 costs.
void BM_RawCornersUnvalidated(benchmark::State& state) {
  const std::string& text = NewArrivalsOf(state.range(0)).json;
  for (auto _ : state) {
    RawPass<kCursorFlags & ~unsigned{rapidjson::kParseValidateEncodingFlag}>(text);
  }
  SetBytes(state, text);
}

// The raw pass reading in place, over a fresh copy of the text each time.
void BM_RawCornersInPlace(benchmark::State& state) {
  const std::string& text = NewArrivalsOf(state.range(0)).json;
  for (auto _ : state) {
    // Parsing in place writes the decoded strings back into the buffer, so a second pass over the
    // same copy would not read the original JSON. The copying is part of the measured time.
    std::string copy = text;
    rapidjson::BaseReaderHandler<> ignore;
    rapidjson::InsituStringStream input(copy.data());
    rapidjson::Reader reader;
    if (reader.Parse<kCursorFlags | rapidjson::kParseInsituFlag>(input, ignore).IsError()) {
      std::abort();
    }
  }
  SetBytes(state, text);
}

void BM_CornerSearch(benchmark::State& state) {
  const std::string& text = NewArrivalsOf(state.range(0)).json;
  int64_t matches = 0;
  const auto search = [&] {
    // Built inside the pass, so the cost of preparing the pattern counts as part of every search.
    catalogue::KeywordPattern keyword(bench::kKeyword);
    catalogue::SearchCorners(text, keyword, [&](catalogue::CornerEntry) { ++matches; });
  };
  for (auto _ : state) search();
  // Runs the search once more, after the timed loop, so the memory measurement adds nothing to the
  // time.
  state.counters["held_per_document_byte"] =
      static_cast<double>(PeakHeldDuring(search)) / static_cast<double>(text.size());
  // The extra 1 is the memory pass above, which also raised matches. With 9 timed passes of 44
  // matches each, 440 / 10 gives 44. This line must therefore stay below the memory measurement.
  state.counters["matches"] =
      static_cast<double>(matches) / static_cast<double>(state.iterations() + 1);
  SetBytes(state, text);
}

// The same walk with a title test that costs nothing: what the keyword adds.
void BM_CornerWalk(benchmark::State& state) {
  const std::string& text = NewArrivalsOf(state.range(0)).json;
  for (auto _ : state) {
    catalogue::SearchCorners(
        text, [](std::string_view) { return false; }, [](catalogue::CornerEntry) {});
  }
  SetBytes(state, text);
}

void BM_RawSeries(benchmark::State& state) {
  const std::string& text = SeriesOf(state.range(0));
  for (auto _ : state) RawPass<kCursorFlags>(text);
  SetBytes(state, text);
}

class CountingListener : public documents::EpisodeListener {
 public:
  // Adds 1 for a line with text and 0 for an empty one.
  void AddLine(documents::EpisodeLine line) override { lines += line.text.size() > 0; }
  void SetBroadcastSeconds(int32_t seconds) override { total += seconds; }
  int64_t lines = 0, total = 0;
};

void BM_EpisodeList(benchmark::State& state) {
  const std::string& text = SeriesOf(state.range(0));
  // The listener and the episodes live across all passes, the memory pass included, so each load
  // after the first begins with what the one before left in them.
  CountingListener listener;
  std::vector<documents::Episode> episodes;
  const auto load = [&] { documents::LoadEpisodes(text, episodes, listener); };
  for (auto _ : state) load();
  state.counters["held_per_document_byte"] =
      static_cast<double>(PeakHeldDuring(load)) / static_cast<double>(text.size());
  SetBytes(state, text);
}

// These counts drive both the registration and the ratios. Ratios also asks for 1000, 10000 and
// 100000 by number, so those three must stay in the list.
constexpr int64_t kCornerCounts[] = {1000, 10000, 100000};
constexpr int64_t kEpisodeCounts[] = {200, 2000};

// The names given here, with "/" and the argument added by the library, are the keys under which
// Ratios looks up its results; rename them in both places. Registration has to come before
// RunSpecifiedBenchmarks.
void RegisterAll() {
  for (const int64_t corners : kCornerCounts) {
    benchmark::RegisterBenchmark("RawCorners", BM_RawCorners)->Arg(corners);
    benchmark::RegisterBenchmark("RawCornersUnvalidated", BM_RawCornersUnvalidated)->Arg(corners);
    benchmark::RegisterBenchmark("RawCornersInPlace", BM_RawCornersInPlace)->Arg(corners);
    benchmark::RegisterBenchmark("CornerSearch", BM_CornerSearch)->Arg(corners);
  }
  benchmark::RegisterBenchmark("CornerWalk", BM_CornerWalk)->Arg(10000);
  for (const int64_t episodes : kEpisodeCounts) {
    benchmark::RegisterBenchmark("RawSeries", BM_RawSeries)->Arg(episodes);
    benchmark::RegisterBenchmark("EpisodeList", BM_EpisodeList)->Arg(episodes);
  }
}

// Keeps the median CPU time per run (or the single run's) and the counters of
// every benchmark, by name ("CornerSearch/10000").
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  struct Result {
    double cpuTime = 0;
    benchmark::UserCounters counters;
  };
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // An empty aggregate name marks a single run. With repetitions the library also reports a
      // mean and a deviation, which are passed over; a median comes after any single runs and
      // replaces what they stored. The run name carries no "_median" suffix, so the key is the
      // same in both cases.
      if (run.aggregate_name.empty() || run.aggregate_name == "median") {
        results[run.run_name.str()] = {run.GetAdjustedCPUTime(), run.counters};
      }
    }
    // The base class still prints the usual table.
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, Result> results;
};

struct Ratio {
  std::string what;
  double value;
  double goal;  // 0: shown for reference, with no goal
};

std::string Name(const char* benchmark, int64_t arg) {
  return std::string(benchmark) + "/" + std::to_string(arg);
}

// Divides the stored medians. All benchmarks here use the same time unit, so it cancels out. A
// missing name makes at() throw std::out_of_range, which main catches.
std::vector<Ratio> Ratios(const std::map<std::string, RecordingReporter::Result>& results) {
  const auto time = [&](const std::string& name) { return results.at(name).cpuTime; };
  std::vector<Ratio> ratios;
  for (const int64_t corners : kCornerCounts) {
    ratios.push_back({"corner search / raw pass, " + std::to_string(corners) + " corners",
                      time(Name("CornerSearch", corners)) / time(Name("RawCorners", corners)),
                      1.3});
  }
  for (const int64_t episodes : kEpisodeCounts) {
    ratios.push_back({"episode list / raw pass, " + std::to_string(episodes) + " episodes",
                      time(Name("EpisodeList", episodes)) / time(Name("RawSeries", episodes)),
                      1.3});
  }
  ratios.push_back({"walk alone / raw pass, 10000 corners",
                    time(Name("CornerWalk", 10000)) / time(Name("RawCorners", 10000)), 1.3});
  // Both sides include the walk, so the quotient shows what the keyword test and the handling of
  // matches add to it.
  ratios.push_back({"corner search / walk alone (the keyword), 10000 corners",
                    time(Name("CornerSearch", 10000)) / time(Name("CornerWalk", 10000)), 1.1});
  // For reference: the raw pass reading in place, as the token stream does, its copy
  // of the text included.
  for (const int64_t corners : kCornerCounts) {
    ratios.push_back(
        {"corner search / raw pass in place, " + std::to_string(corners) + " corners",
         time(Name("CornerSearch", corners)) / time(Name("RawCornersInPlace", corners)), 0});
  }
  const auto perCorner = [&](const char* benchmark, int64_t corners) {
    return time(Name(benchmark, corners)) / static_cast<double>(corners);
  };
  // Checks that the time grows in step with the document: with 100 times the corners, a search may
  // take at most 130 times as long.
  ratios.push_back({"time per corner, 100000 / 1000 corners",
                    perCorner("CornerSearch", 100000) / perCorner("CornerSearch", 1000), 1.3});
  for (const int64_t corners : kCornerCounts) {
    ratios.push_back(
        {"memory held during the search / document size, " + std::to_string(corners) + " corners",
         results.at(Name("CornerSearch", corners)).counters.at("held_per_document_byte"), 2.0});
  }
  for (const int64_t episodes : kEpisodeCounts) {
    ratios.push_back(
        {"memory held during the episode list / document size, " + std::to_string(episodes) +
             " episodes",
         results.at(Name("EpisodeList", episodes)).counters.at("held_per_document_byte"), 2.0});
  }
  return ratios;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  // Writable arrays, because Initialize takes char* arguments as main does; they live until main
  // ends.
  char repetitions[] = "--benchmark_repetitions=9";
  // Mixes the repetitions of the different benchmarks, so that a slow change in the machine's
  // speed falls on both sides of a ratio rather than on one.
  char interleaving[] = "--benchmark_enable_random_interleaving=true";
  char aggregates[] = "--benchmark_report_aggregates_only=true";
  // Placed right behind the program's name and ahead of the user's flags: for a flag given twice
  // the later value wins, so the user's overrides these.
  args.insert(args.begin() + 1, {repetitions, interleaving, aggregates});
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  // Initialize has taken out the flags it knows and lowered count; whatever is left besides the
  // program's name is an error.
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  RegisterAll();
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::printf("\nRatio (medians of CPU time; memory from counted allocations)      value  goal\n");
  bool allMet = true;
  try {
    // Ratios builds the complete list before the first line is printed, so when one result is
    // missing no ratio appears at all, only the message below.
    for (const Ratio& ratio : Ratios(reporter.results)) {
      if (ratio.goal == 0) {
        std::printf("  %-62s %6.2f  (for reference)\n", ratio.what.c_str(), ratio.value);
        continue;
      }
      // The unrounded value is compared: 1.304 against a goal of 1.3 prints as 1.30 and still
      // counts as missed.
      const bool met = ratio.value <= ratio.goal;
      allMet = allMet && met;
      std::printf("  %-62s %6.2f  <= %.2f%s\n", ratio.what.c_str(), ratio.value, ratio.goal,
                  met ? "" : "  MISSED");
    }
  } catch (const std::out_of_range&) {
    std::printf("  (a filter left out a benchmark that a ratio needs)\n");
    return 0;
  }
  // The exit code is for scripts: 0 when every goal is met or no comparison was possible, 1 for an
  // unknown argument, 2 for a missed goal.
  return allMet ? 0 : 2;
}
