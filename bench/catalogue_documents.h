// Realistic catalogue documents for the benchmarks, the same for every run: a
// new-arrivals document of any number of corners and a series document of any
// number of episodes, shaped like the catalogue's own.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace bench {

struct NewArrivals {
  std::string json;
  std::vector<std::string> titles;  // in document order
};

// Corners of eight members in the order the search reads them (id, title, ...,
// series_site_id, corner_site_id); titles of 6 to 20 characters, seven in ten
// Japanese. About keywordShare of the titles contain kKeyword: by default 44 of
// the first 1,000.
NewArrivals MakeNewArrivals(size_t corners, double keywordShare = 0.0515);

// A series document with its "episodes" array.
std::string MakeSeries(size_t episodes);

inline constexpr const char* kKeyword = "ジャズ";

}  // namespace bench
