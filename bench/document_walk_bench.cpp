// How the catalogue walk scales with the number of corners: the cursor keeps its
// place between elements, so a walk should grow linearly, not quadratically.
//   build/bench/ondolin_bench
#include <benchmark/benchmark.h>

#include <string>

#include "catalogue/corner_search.h"
#include "catalogue/document_cursor.h"

namespace {

std::string NewArrivals(int64_t corners) {
  std::string json = R"({"corners":[)";
  for (int64_t i = 0; i < corners; ++i) {
    json +=
        (i ? "," : "") + std::string(R"({"id":)") + std::to_string(i) +
        R"(,"title":"午後のジャズアワー )" + std::to_string(i) +
        R"(","radio_broadcast":"R1","corner_name":"","onair_date":"毎週月曜","started_at":"2025-04-01",)"
        R"("series_site_id":"AB12)" +
        std::to_string(i) + R"(","corner_site_id":"01"})";
  }
  return json + "]}";
}

void BM_DocumentWalk(benchmark::State& state) {
  const std::string text = NewArrivals(state.range(0));
  for (auto _ : state) {
    int64_t members = 0;
    catalogue::DocumentWalk(text, "corners",
                            [&](catalogue::DocumentCursor&, size_t) { ++members; });
    benchmark::DoNotOptimize(members);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_DocumentWalk)->RangeMultiplier(4)->Range(64, 16384)->Complexity(benchmark::oN);

void BM_CornerSearch(benchmark::State& state) {
  const std::string text = NewArrivals(state.range(0));
  for (auto _ : state) {
    catalogue::KeywordPattern keyword("ジャズ.*7$");
    int64_t matches = 0;
    catalogue::SearchCorners(text, keyword, [&](catalogue::CornerEntry) { ++matches; });
    benchmark::DoNotOptimize(matches);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CornerSearch)->RangeMultiplier(4)->Range(64, 16384)->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
