#include "support/window_fixture.h"

namespace {

constexpr const char* kSeries = R"([{"id":1,"title":"Series","a":"","b":"","c":"","d":"","site":"S1","corner":"c1"}])";

std::string EpisodeJson(const std::string& title, const std::string& date, int minutes) {
  return R"({"program_title":")" + title + R"(","onair_date":")" + date + R"(","stream_url":"http://x/)" +
         title + R"(.m3u8","aa_contents_id":"v;2025-07-20T10:00:00+09:00_2025-07-20T)" +
         std::to_string(10 + minutes / 60) + ":" + (minutes % 60 < 10 ? "0" : "") +
         std::to_string(minutes % 60) + R"(:00+09:00"})";
}

class EpisodeWindowTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    SetCorners(kSeries);
    MakeForm();
    Search(QStringLiteral("Series"));
  }
  void SetEpisodes(const std::string& body, const std::string& head = {}) {
    service_->SetDocument("series/S1_c1", body, head);
  }
};

TEST_F(EpisodeWindowTest, ListsOneLinePerEpisodeAndTakesTheLastBroadcastLength) {
  SetEpisodes(R"({"episodes":[)" + EpisodeJson("T0", "D0", 30) + "," + EpisodeJson("T1", "D1", 40) +
              "," + EpisodeJson("T2", "D2", 50) + "]}");
  Open(QStringLiteral("Series"));
  EXPECT_EQ(Lines(form_->ListBox1), (std::vector<QString>{QStringLiteral("T0 D0"), QStringLiteral("T1 D1"),
                                                          QStringLiteral("T2 D2")}));
  EXPECT_EQ(state_.BroadcastSeconds, 3000);
  EXPECT_EQ(form_->Label2->text(), QStringLiteral("3000"));
  EXPECT_EQ(form_->ProgressBar1->maximum(), 3000);
  ASSERT_EQ(state_.EpisodeTable.size(), 3u);
  EXPECT_EQ(state_.EpisodeTable[2].streamUrl, "http://x/T2.m3u8");
  const size_t requests = RequestCount();
  Open(QStringLiteral("Series"));  // opened again, downloaded again
  EXPECT_EQ(RequestCount(), requests + 1);
}

TEST_F(EpisodeWindowTest, EachLineStandsForTheEpisodeOfItsAirDate) {
  SetEpisodes(R"({"episodes":[{"program_title":"T0","onair_date":"D0"},{"program_title":"T1"},)"
              R"({"program_title":"T2","onair_date":"D2"}]})");
  Open(QStringLiteral("Series"));
  ASSERT_EQ(form_->ListBox1->count(), 2);
  EXPECT_EQ(form_->ListBox1->Object(1).toULongLong(), 2u);
}

TEST_F(EpisodeWindowTest, AFailedDownloadLeavesTheListAsItWas) {
  SetEpisodes(R"({"episodes":[)" + EpisodeJson("T0", "D0", 30) + "]}");
  Open(QStringLiteral("Series"));
  state_.CatalogueHost = "127.0.0.1:1";
  Open(QStringLiteral("Series"));
  EXPECT_EQ(messages_.messages, std::vector<std::string>{"EIdSocketError"});
  EXPECT_EQ(Lines(form_->ListBox1), std::vector<QString>{QStringLiteral("T0 D0")});
  EXPECT_EQ(state_.BroadcastSeconds, 1800);
}

TEST_F(EpisodeWindowTest, AWalkErrorKeepsTheLinesWrittenAndShowsTheError) {
  SetEpisodes(R"({"episodes":[{"program_title":"T0","onair_date":"D0"},{"program_title":"T1","onair_date":7}]})");
  Open(QStringLiteral("Series"));
  EXPECT_EQ(messages_.errors, std::vector<std::string>{"無効なクラス型キャスト."});
  EXPECT_EQ(Lines(form_->ListBox1), std::vector<QString>{QStringLiteral("T0 D0")});

  SetEpisodes("<html><body>Not Found</body></html>", "404\nContent-Type: text/html");
  Open(QStringLiteral("Series"));
  ASSERT_EQ(messages_.errors.size(), 2u);
  EXPECT_EQ(messages_.errors[1].rfind("JSON reader error", 0), 0u);
  EXPECT_TRUE(form_->ListBox1->count() == 0);
}

TEST_F(EpisodeWindowTest, AnIdWithReservedCharactersReachesTheServiceAsOneId) {
  SetCorners(R"([{"id":1,"title":"Odd","a":"","b":"","c":"","d":"","site":"a&b=c #d","corner":"番組"}])");
  state_ = ModuleState();
  MakeFormWithoutStartUpDownload();
  Search(QStringLiteral("Odd"));
  Open(QStringLiteral("Odd"));
  const std::string last = service_->RequestLog().back();
  EXPECT_NE(last.find(R"("params":{"corner_site_id":"番組","site_id":"a&b=c #d"})"), std::string::npos) << last;
  EXPECT_EQ(state_.SeriesAddress.substr(state_.SeriesAddress.find('?')),
            "?site_id=a%26b%3Dc%20%23d&corner_site_id=%E7%95%AA%E7%B5%84");
}

}  // namespace
