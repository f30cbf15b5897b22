/*
 * Opens a series in the window and checks what the load leaves in the list box, the episode table,
 * the length label and the messages. The fixture searches for one series; a test then sets that
 * series' document, opens it and reads the form and state_. Rows and episodes can differ in
 * number, so each row is checked together with the episode index it carries.
 */
#include "support/case_name.h"
#include "support/window_fixture.h"

namespace {

// The broadcast starts at 10:00 and ends the given minutes later: 50 gives 10:50, a length of 3000
// seconds, and 65 gives 11:05. Keep minutes below 840, where the hour would reach 24. Title and
// date go in unescaped, so they must hold no quotes or backslashes.
std::string EpisodeJson(const std::string& title, const std::string& date, int minutes) {
  return R"({"program_title":")" + title + R"(","onair_date":")" + date +
         R"(","stream_url":"http://x/)" + title +
         R"(.m3u8","aa_contents_id":"v;2025-07-20T10:00:00+09:00_2025-07-20T)" +
         std::to_string(10 + minutes / 60) + ":" + (minutes % 60 < 10 ? "0" : "") +
         std::to_string(minutes % 60) + R"(:00+09:00"})";
}

class EpisodeWindowTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // The corners must be in place before the form is made and searched.
    SetCorners(kOneSeries);
    MakeForm();
    Search(QStringLiteral("Series"));
  }
  void SetEpisodes(const std::string& body, const std::string& head = {}) {
    service_->SetDocument("series/S1_c1", body, head);
  }
  // Each line of the episode list as "text@episode".
  std::vector<std::string> LinesWithEpisodes() const {
    std::vector<std::string> lines;
    for (int row = 0; row < form_->ListBox1->count(); ++row) {
      lines.push_back(form_->ListBox1->item(row)->text().toStdString() + "@" +
                      std::to_string(form_->ListBox1->Object(row).toULongLong()));
    }
    return lines;
  }
};

// A label2 of "Label2" means that no length was set, as in the cases whose documents have no
// aa_contents_id.
struct LoadCase {
  const char* name;
  std::string document;
  std::vector<std::string> lines;  // text@episode
  std::vector<std::string> titles;
  const char* label2;  // the broadcast length shown after the load
};

class EpisodeLoadTest : public EpisodeWindowTest, public testing::WithParamInterface<LoadCase> {};

// The eight old episodes outnumber those of each case, so a table that was overwritten but not cut
// to size would fail the title check.
TEST_P(EpisodeLoadTest, ListsOneLinePerAirDate) {
  // What an earlier series left behind must not show through.
  state_.EpisodeTable.assign(8, documents::Episode{"old title", "old stream"});
  SetEpisodes(GetParam().document);
  Open(QStringLiteral("Series"));
  EXPECT_TRUE(messages_.errors.empty());
  EXPECT_EQ(LinesWithEpisodes(), GetParam().lines);
  std::vector<std::string> titles;
  for (const documents::Episode& episode : state_.EpisodeTable) titles.push_back(episode.title);
  EXPECT_EQ(titles, GetParam().titles);
  EXPECT_EQ(form_->Label2->text().toStdString(), GetParam().label2);
  if (form_->Label2->text() != QStringLiteral("Label2")) {
    EXPECT_EQ(form_->ProgressBar1->Max(), form_->Label2->text().toInt());
  }
}

// A title starts the line buffer afresh; an air date adds a space and itself, then sends the line.
// With the date first, D1 therefore joins the leftover "T0 D0", and T1 reaches only the table.
INSTANTIATE_TEST_SUITE_P(
    Cases, EpisodeLoadTest,
    testing::Values(
        // The last broadcast identifier met sets the length.
        LoadCase{"title_then_date",
                 R"({"episodes":[)" + EpisodeJson("T0", "D0", 30) + "," +
                     EpisodeJson("T1", "D1", 40) + "," + EpisodeJson("T2", "D2", 50) + "]}",
                 {"T0 D0@0", "T1 D1@1", "T2 D2@2"},
                 {"T0", "T1", "T2"},
                 "3000"},
        // The line buffer is not emptied between episodes.
        LoadCase{
            "date_before_title",
            R"({"episodes":[{"program_title":"T0","onair_date":"D0"},{"onair_date":"D1","program_title":"T1"}]})",
            {"T0 D0@0", "T0 D0 D1@1"},
            {"T0", "T1"},
            "Label2"},
        LoadCase{"first_date_before_any_title",
                 R"({"episodes":[{"onair_date":"D0","program_title":"T0"}]})",
                 {" D0@0"},
                 {"T0"},
                 "Label2"},
        // Episode 1 has no air date: line 1 still stands for episode 2.
        LoadCase{
            "missing_air_date",
            R"({"episodes":[{"program_title":"T0","onair_date":"D0"},{"program_title":"T1"},{"program_title":"T2","onair_date":"D2"}]})",
            {"T0 D0@0", "T2 D2@2"},
            {"T0", "T1", "T2"},
            "Label2"},
        LoadCase{"null_broadcast_id_gives_one",
                 R"({"episodes":[{"program_title":"T0","onair_date":"D0","aa_contents_id":null}]})",
                 {"T0 D0@0"},
                 {"T0"},
                 "1"},
        LoadCase{
            "names_match_exactly",
            R"({"episodes":[{"Program_Title":"X","program_title":"T0","ONAIR_DATE":"Y","onair_date":"D0"}]})",
            {"T0 D0@0"},
            {"T0"},
            "Label2"},
        LoadCase{"no_episodes_array", R"({"error":"no such series"})", {}, {}, "Label2"}),
    CaseName());

TEST_F(EpisodeWindowTest, OpeningASeriesDownloadsItEveryTime) {
  SetEpisodes(R"({"episodes":[)" + EpisodeJson("T0", "D0", 30) + "]}");
  Open(QStringLiteral("Series"));
  ASSERT_EQ(state_.EpisodeTable.size(), 1u);
  EXPECT_EQ(state_.EpisodeTable[0].streamUrl, "http://x/T0.m3u8");
  // Counted after the first load, so that the difference is the second opening alone.
  const size_t requests = RequestCount();
  Open(QStringLiteral("Series"));
  EXPECT_EQ(RequestCount(), requests + 1);
}

TEST_F(EpisodeWindowTest, AFailedDownloadLeavesTheListAsItWas) {
  SetEpisodes(R"({"episodes":[)" + EpisodeJson("T0", "D0", 30) + "]}");
  Open(QStringLiteral("Series"));
  // Nothing listens on this port, so the connection is refused before there is a document. The old
  // line and the 30 minutes (1800 seconds) must survive.
  state_.CatalogueHost = "127.0.0.1:1";
  Open(QStringLiteral("Series"));
  EXPECT_EQ(messages_.messages, std::vector<std::string>{"EIdSocketError"});
  EXPECT_EQ(Lines(form_->ListBox1), std::vector<QString>{QStringLiteral("T0 D0")});
  EXPECT_EQ(state_.BroadcastSeconds, 1800);
}

TEST_F(EpisodeWindowTest, AWalkErrorKeepsTheLinesWrittenAndShowsTheError) {
  SetEpisodes(
      R"({"episodes":[{"program_title":"T0","onair_date":"D0"},{"program_title":"T1","onair_date":7}]})");
  Open(QStringLiteral("Series"));
  EXPECT_EQ(messages_.errors, std::vector<std::string>{"無効なクラス型キャスト."});
  EXPECT_EQ(Lines(form_->ListBox1), std::vector<QString>{QStringLiteral("T0 D0")});

  // A 404 is no failed download: its body goes to the JSON reader, and the list is empty
  // afterwards. The errors add up across both openings, hence two; rfind from position 0 checks
  // only how the second begins.
  SetEpisodes("<html><body>Not Found</body></html>", "404\nContent-Type: text/html");
  Open(QStringLiteral("Series"));
  ASSERT_EQ(messages_.errors.size(), 2u);
  EXPECT_EQ(messages_.errors[1].rfind("JSON reader error", 0), 0u);
  EXPECT_EQ(form_->ListBox1->count(), 0);
}

TEST_F(EpisodeWindowTest, AnIdWithReservedCharactersReachesTheServiceAsOneId) {
  SetCorners(
      R"([{"id":1,"title":"Odd","a":"","b":"","c":"","d":"","site":"a&b=c #d","corner":"番組"}])");
  // SetUp has already searched another series, so the state is reset and a new form made to find
  // this one.
  state_ = app::ModuleState();
  MakeFormWithoutStartUpDownload();
  Search(QStringLiteral("Odd"));
  Open(QStringLiteral("Odd"));
  const std::string last = service_->RequestLog().back();
  // Left unescaped, the & would split the site id into two parameters and the # would cut off the
  // rest of the query.
  EXPECT_NE(last.find(R"("params":{"corner_site_id":"番組","site_id":"a&b=c #d"})"),
            std::string::npos)
      << last;
  EXPECT_EQ(state_.SeriesAddress.substr(state_.SeriesAddress.find('?')),
            "?site_id=a%26b%3Dc%20%23d&corner_site_id=%E7%95%AA%E7%B5%84");
}

}  // namespace
