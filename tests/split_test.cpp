#include "text/split.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SplitAtTest, KeepsEveryPieceEmptyOnesIncluded) {
  struct Case {
    std::string text;
    std::vector<std::string_view> parts;
  };
  const Case cases[] = {
      {"", {""}},
      {"a", {"a"}},
      {"a.b", {"a", "b"}},
      {"a..b.", {"a", "", "b", ""}},  // an empty part at the end too: "host." is refused
      {".", {"", ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(text::SplitAt(c.text, '.'), c.parts) << c.text;
}

}  // namespace
