// The generated demo catalogue must read cleanly through the same code the window
// uses: every corner listed, every series loaded with a broadcast length.
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "catalogue/corner_search.h"
#include "catalogue/fetch_document.h"
#include "documents/catalogue_address.h"
#include "documents/episode_list.h"
#include "support/demo_service.h"
#include "support/recording_messages.h"

namespace {

// Opened as binary so that DocumentText gets the bytes exactly as they are in the file.
std::string Read(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return catalogue::DocumentText(bytes.str());
}

// Both values stay zero if the loader reports nothing, and the lower bounds checked below then
// fail.
struct Counting : documents::EpisodeListener {
  void AddLine(documents::EpisodeLine) override { ++lines; }
  void SetBroadcastSeconds(int32_t value) override { seconds = value; }
  int lines = 0;
  int32_t seconds = 0;
};

TEST(DemoCatalogueTest, EveryCornerAndSeriesReadsCleanly) {
  const std::filesystem::path demo = ONDOLIN_DEMO_DIR;
  std::vector<catalogue::CornerEntry> corners;
  // A dot matches each title of at least one character, so the search hands over the whole
  // catalogue.
  catalogue::KeywordPattern everything(".");
  catalogue::SearchCorners(
      Read(demo / "new_arrivals.json"), everything,
      [&](catalogue::CornerEntry entry) { corners.push_back(std::move(entry)); });
  EXPECT_GE(corners.size(), 150u);
  for (const auto& corner : corners) {
    SCOPED_TRACE(corner.title);
    const auto file =
        demo / "series" / (corner.key.siteId + "_" + corner.key.cornerSiteId + ".json");
    // The file name is made from the ids just read, so a corner whose ids lead to no series file
    // ends the test here, before anything tries to load it.
    ASSERT_TRUE(std::filesystem::is_regular_file(file));
    std::vector<documents::Episode> episodes;
    Counting load;
    documents::LoadEpisodes(Read(file), episodes, load);
    EXPECT_GE(load.lines, 3);
    EXPECT_LE(load.lines, 30);
    // Short Test Clips' broadcasts last 20 to 40 seconds, for quick recording tests.
    EXPECT_GT(load.seconds, corner.title == "Short Test Clips" ? 10 : 60);
    // The 9 is the length of "/streams/": a URL ending in /streams/a.m3u8 leaves a.m3u8, looked up
    // below the streams folder. One stream for each series, that of its last episode, is checked.
    EXPECT_TRUE(std::filesystem::is_regular_file(
        demo / "streams" /
        episodes.back().streamUrl.substr(episodes.back().streamUrl.find("/streams/") + 9)));
  }
}

TEST(DemoCatalogueTest, TheDocumentedKeywordsMatchAsPromised) {
  const std::string text = Read(std::filesystem::path(ONDOLIN_DEMO_DIR) / "new_arrivals.json");
  // Compiles a pattern for each keyword and counts the callbacks; the entries themselves are not
  // needed.
  const auto count = [&](const char* keyword) {
    catalogue::KeywordPattern pattern(keyword);
    int matches = 0;
    catalogue::SearchCorners(text, pattern, [&](catalogue::CornerEntry) { ++matches; });
    return matches;
  };
  EXPECT_EQ(count("星空カフェ"), 1);
  EXPECT_EQ(count("Lab$"), 1);
  EXPECT_GT(count("ジャズ"), 1);
  EXPECT_GT(count("ニュース"), 1);
  EXPECT_EQ(count("存在しない番組"), 0);
}

// Whatever stream port the service is given, its documents name it, and the
// episodes' streams answer there.
TEST(DemoCatalogueTest, EpisodesPlayFromTheServicesOwnStreamPort) {
  // Has to live to the end of the test, because service refers into it and both the documents and
  // the playlist are fetched from it.
  const DemoCatalogueService demo;
  const CatalogueServiceProcess& service = demo.Service();
  net::HttpClient client(CatalogueServiceProcess::CaFile());
  RecordingMessages messages;
  const auto corners =
      catalogue::FetchDocument(client, documents::NewArrivalsAddress(service.Host()), messages);
  ASSERT_TRUE(corners) << messages.messages.front();
  std::vector<catalogue::CornerEntry> found;
  // Anchored at both ends so that just the one corner matches; its ids are needed for the series
  // request.
  catalogue::KeywordPattern shortClips("^Short Test Clips$");
  catalogue::SearchCorners(*corners, shortClips, [&](catalogue::CornerEntry entry) {
    found.push_back(std::move(entry));
  });
  ASSERT_EQ(found.size(), 1u);
  const auto series = catalogue::FetchDocument(
      client,
      documents::SeriesAddress(service.Host(), found[0].key.siteId, found[0].key.cornerSiteId),
      messages);
  // The first message is read only when the fetch gave nothing, to tell why.
  ASSERT_TRUE(series) << messages.messages.front();
  std::vector<documents::Episode> episodes;
  Counting load;
  documents::LoadEpisodes(*series, episodes, load);
  ASSERT_FALSE(episodes.empty());
  for (const auto& episode : episodes) {
    EXPECT_TRUE(episode.streamUrl.starts_with(service.StreamBase() + "/")) << episode.streamUrl;
  }

  // Cutting at the last slash drops the final path segment: a base of X/streams gives X. That
  // leaves the scheme, host and port that httplib::Client takes.
  const std::string origin = service.StreamBase().substr(0, service.StreamBase().rfind('/'));
  httplib::Client streams(origin);
  streams.set_connection_timeout(std::chrono::seconds(10));
  streams.set_read_timeout(std::chrono::seconds(10));
  // What follows the origin in the stream URL is the path to request, with its leading slash.
  const auto playlist = streams.Get(episodes.front().streamUrl.substr(origin.size()));
  ASSERT_TRUE(playlist) << httplib::to_string(playlist.error());
  EXPECT_EQ(playlist->status, 200);
  EXPECT_TRUE(playlist->body.starts_with("#EXTM3U")) << playlist->body.substr(0, 100);
}

}  // namespace
