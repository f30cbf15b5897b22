#include <gtest/gtest.h>

#include "catalogue/broadcast_duration.h"
#include "catalogue/document_cursor.h"
#include "catalogue/episode_list.h"
#include "support/case_name.h"

namespace {

using catalogue::Episode;

struct RecordedLoad : catalogue::EpisodeListener {
  void AddLine(catalogue::EpisodeLine line) override {
    lines.push_back(line.text + "@" + std::to_string(line.episode));
  }
  void SetBroadcastSeconds(int32_t value) override { seconds.push_back(value); }
  std::vector<std::string> lines;
  std::vector<int32_t> seconds;
};

std::string Id(int minutes) {
  return "x;2025-07-20T10:00:00+09:00_2025-07-20T10:" + std::to_string(10 + minutes) + ":00+09:00";
}

struct LoadCase {
  const char* name;
  std::string document;
  std::vector<std::string> lines;  // text@episode
  std::vector<std::string> titles;
  std::vector<int32_t> seconds;
};

class EpisodeListTest : public testing::TestWithParam<LoadCase> {};

TEST_P(EpisodeListTest, ListsOneLinePerAirDate) {
  // Left over from an earlier load: none of it may show through.
  std::vector<Episode> episodes(8, Episode{"old title", "old stream"});
  RecordedLoad load;
  catalogue::LoadEpisodes(GetParam().document, episodes, load);
  EXPECT_EQ(load.lines, GetParam().lines);
  std::vector<std::string> titles;
  for (const Episode& episode : episodes) titles.push_back(episode.title);
  EXPECT_EQ(titles, GetParam().titles);
  EXPECT_EQ(load.seconds, GetParam().seconds);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EpisodeListTest,
    testing::Values(
        LoadCase{"title_then_date",
                 R"({"episodes":[{"program_title":"T0","onair_date":"D0","stream_url":"u0","aa_contents_id":")" +
                     Id(20) + R"("},{"program_title":"T1","onair_date":"D1","stream_url":"u1","aa_contents_id":")" +
                     Id(30) + R"("},{"program_title":"T2","onair_date":"D2","aa_contents_id":")" + Id(40) + R"("}]})",
                 {"T0 D0@0", "T1 D1@1", "T2 D2@2"}, {"T0", "T1", "T2"}, {1800, 2400, 3000}},
        // The line buffer is not emptied between episodes.
        LoadCase{"date_before_title",
                 R"({"episodes":[{"program_title":"T0","onair_date":"D0"},{"onair_date":"D1","program_title":"T1"}]})",
                 {"T0 D0@0", "T0 D0 D1@1"}, {"T0", "T1"}, {}},
        LoadCase{"first_date_before_any_title", R"({"episodes":[{"onair_date":"D0","program_title":"T0"}]})",
                 {" D0@0"}, {"T0"}, {}},
        // Episode 1 has no air date: line 1 still stands for episode 2.
        LoadCase{"missing_air_date",
                 R"({"episodes":[{"program_title":"T0","onair_date":"D0"},{"program_title":"T1"},{"program_title":"T2","onair_date":"D2"}]})",
                 {"T0 D0@0", "T2 D2@2"}, {"T0", "T1", "T2"}, {}},
        LoadCase{"null_broadcast_id_gives_one",
                 R"({"episodes":[{"program_title":"T0","aa_contents_id":null}]})", {}, {"T0"}, {1}},
        LoadCase{"names_match_exactly",
                 R"({"episodes":[{"Program_Title":"X","program_title":"T0","ONAIR_DATE":"Y","onair_date":"D0"}]})",
                 {"T0 D0@0"}, {"T0"}, {}},
        LoadCase{"no_episodes_array", R"({"error":"no such series"})", {}, {}, {}}),
    CaseName());

TEST(EpisodeListStopTest, KeepsWhatWasReadBeforeAnError) {
  std::vector<Episode> episodes;
  RecordedLoad load;
  EXPECT_THROW(catalogue::LoadEpisodes(
                   R"({"episodes":[{"program_title":"T0","onair_date":"D0"},{"program_title":12}]})",
                   episodes, load),
               catalogue::InvalidCastError);
  EXPECT_EQ(load.lines, std::vector<std::string>{"T0 D0@0"});
  ASSERT_FALSE(episodes.empty());
  EXPECT_EQ(episodes[0].title, "T0");
  EXPECT_THROW(catalogue::LoadEpisodes(R"({"episodes":[{"aa_contents_id":"x;2025-07-20"}]})", episodes, load),
               catalogue::DateTimeConversionError);
}

TEST(EpisodeListStopTest, RecordsEveryEpisodeOfALongSeries) {
  std::string document = R"({"episodes":[)";
  for (int i = 0; i < 250; ++i) {
    document += (i ? "," : "") + std::string(R"({"program_title":"T)") + std::to_string(i) +
                R"(","onair_date":"D","stream_url":"u)" + std::to_string(i) + R"("})";
  }
  document += "]}";
  std::vector<Episode> episodes;
  RecordedLoad load;
  catalogue::LoadEpisodes(document, episodes, load);
  ASSERT_EQ(episodes.size(), 250u);
  EXPECT_EQ(episodes[249].streamUrl, "u249");
  EXPECT_EQ(load.lines.back(), "T249 D@249");
}

}  // namespace
