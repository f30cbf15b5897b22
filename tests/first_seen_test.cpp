// The de-duplication behind the recorder's listing and its daily plan: each series
// once, in the order first met, at a few comparisons a key however many there are.
#include "record/first_seen.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "catalogue/corner_search.h"
#include "support/case_name.h"

namespace {

using catalogue::CornerKey;

// Equality that counts how often it is asked.
struct CountingEqual {
  size_t* count;
  bool operator()(const CornerKey& a, const CornerKey& b) const {
    ++*count;
    return a == b;
  }
};

struct KeysCase {
  const char* name;
  size_t keys;
  size_t series;  // the distinct keys among them
};

void PrintTo(const KeysCase& c, std::ostream* out) { *out << c.name; }

class FirstSeenTest : public testing::TestWithParam<KeysCase> {};

// Keys in a scattered order, every series met once before its repeats come in among
// the others; the ids look like the catalogue's.
std::vector<CornerKey> Keys(const KeysCase& c) {
  std::vector<CornerKey> keys;
  for (size_t i = 0; i < c.keys; ++i) {
    const size_t series = (i * 7919) % c.series;
    keys.push_back({"Z" + std::to_string(100000 + series), series % 3 == 0 ? "01" : "02"});
  }
  return keys;
}

TEST_P(FirstSeenTest, TakesEachSeriesOnceInOrderAtFewComparisons) {
  const KeysCase& c = GetParam();
  const std::vector<CornerKey> keys = Keys(c);
  std::vector<CornerKey> expected;
  std::set<std::pair<std::string, std::string>> met;
  for (const CornerKey& key : keys) {
    if (met.insert({key.siteId, key.cornerSiteId}).second) expected.push_back(key);
  }
  ASSERT_EQ(expected.size(), c.series);

  size_t comparisons = 0;
  record::FirstSeen<CornerKey, catalogue::CornerKeyHash, CountingEqual> seen(
      catalogue::CornerKeyHash(), CountingEqual{&comparisons});
  std::vector<CornerKey> taken;
  for (const CornerKey& key : keys) {
    if (seen.Take(key)) taken.push_back(key);
  }
  EXPECT_EQ(taken, expected);
  EXPECT_LE(comparisons, 4 * keys.size()) << "comparisons for " << keys.size() << " keys";
}

INSTANTIATE_TEST_SUITE_P(Keys, FirstSeenTest,
                         testing::Values(KeysCase{"every_key_another_series", 40000, 40000},
                                         KeysCase{"each_series_twice", 40000, 20000},
                                         KeysCase{"few_series_many_times", 40000, 100},
                                         KeysCase{"one_series", 40000, 1}),
                         CaseName());

}  // namespace
