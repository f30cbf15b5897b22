/*
 * Feeds JSON text straight to LoadEpisodes, without a window, and checks its two outputs: the
 * episode table it fills and the lines it hands to the listener while it reads.
 */
#include "documents/episode_list.h"

#include <gtest/gtest.h>

#include "documents/broadcast_duration.h"
#include "documents/document_cursor.h"

namespace {

using documents::Episode;

struct RecordedLoad : documents::EpisodeListener {
  void AddLine(documents::EpisodeLine line) override {
    lines.push_back(line.text + "@" + std::to_string(line.episode));
  }
  void SetBroadcastSeconds(int32_t) override {}
  std::vector<std::string> lines;
};

TEST(EpisodeListStopTest, KeepsWhatWasReadBeforeAnError) {
  std::vector<Episode> episodes;
  RecordedLoad load;
  // The second title is a number, so the walk throws there, after the first episode's line has
  // gone out.
  EXPECT_THROW(
      documents::LoadEpisodes(
          R"({"episodes":[{"program_title":"T0","onair_date":"D0"},{"program_title":12}]})",
          episodes, load),
      documents::InvalidCastError);
  EXPECT_EQ(load.lines, std::vector<std::string>{"T0 D0@0"});
  ASSERT_FALSE(episodes.empty());
  EXPECT_EQ(episodes[0].title, "T0");
  // This identifier has a date but no time of day, and no end after it.
  EXPECT_THROW(documents::LoadEpisodes(R"({"episodes":[{"aa_contents_id":"x;2025-07-20"}]})",
                                       episodes, load),
               documents::DateTimeConversionError);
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
  documents::LoadEpisodes(document, episodes, load);
  // Stops the test on a short table, since index 249 below would be out of range.
  ASSERT_EQ(episodes.size(), 250u);
  EXPECT_EQ(episodes[249].streamUrl, "u249");
  EXPECT_EQ(load.lines.back(), "T249 D@249");
}

}  // namespace
