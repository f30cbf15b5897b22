// The start-up search and the chain that ends every search: a single match is
// opened and, with AutoPlay checked, its last episode starts in the checked mode.
#include <atomic>
#include <thread>

#include "support/case_name.h"
#include "support/fake_programs.h"
#include "support/fake_vlc.h"
#include "support/window_fixture.h"

namespace {

// "Solo" matches alone; "Pair" matches two series. "Empty" lists no episode.
constexpr const char* kCorners = R"([
  {"id":1,"title":"Solo","a":"","b":"","c":"","d":"","site":"S1","corner":"c1"},
  {"id":2,"title":"Pair one","a":"","b":"","c":"","d":"","site":"S2","corner":"c2"},
  {"id":3,"title":"Pair two","a":"","b":"","c":"","d":"","site":"S3","corner":"c3"},
  {"id":4,"title":"Empty","a":"","b":"","c":"","d":"","site":"S4","corner":"c4"}])";

// The list shows "Last" on its last line although the document names it first.
constexpr const char* kSoloEpisodes = R"({"episodes":[
  {"program_title":"First","onair_date":"D2","stream_url":"http://x/first.m3u8"},
  {"program_title":"Last","onair_date":"D1","stream_url":"http://x/last.m3u8"}]})";
constexpr const char* kPairEpisodes =
    R"({"episodes":[{"program_title":"P","onair_date":"D","stream_url":"http://x/p.m3u8"}]})";

// The calls expected when "Last" starts, in this order. The media can be released before playing
// because the player holds its own reference to it.
const std::vector<std::string> kLastEpisodeStart = {
    "libvlc_new 0 null -> instance1",
    "libvlc_media_new_location instance1 http://x/last.m3u8 -> media1",
    "libvlc_media_player_new_from_media media1 -> player1",
    "libvlc_media_release media1",
    "libvlc_audio_set_volume player1 100",
    "libvlc_media_player_play player1"};

// Gives each test a catalogue of four series, a fake VLC that logs its calls, and fake ffmpeg
// programs. Tests of the start-up search write keys.txt and then call Construct; the others call
// MakeForm and then Search.
class AutoPlayWindowTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    RegisterVlcFolder(*xdg_, FakeVlcFolder("full"));
    // The form gets noFfmpeg_ as its fixed folder, so the tools are found through this file, which
    // must be there before the form is built.
    work_.Write("ffmpegdir.txt", fakes_.Folder());
    SetCorners(kCorners);
    service_->SetDocument("series/S1_c1", kSoloEpisodes);
    service_->SetDocument("series/S2_c2", kPairEpisodes);
    service_->SetDocument("series/S3_c3", kPairEpisodes);
    service_->SetDocument("series/S4_c4", R"({"episodes":[]})");
  }
  // Registers a fixed folder again, since SetUp and some tests point the registration elsewhere.
  void TearDown() override { RegisterVlcFolder(*xdg_, "/opt/vlc"); }

  // Builds the window without showing it, so that what the start-up did is seen
  // as it stands before the window first appears.
  void Construct() {
    form_ = std::make_unique<app::TForm1>(
        app::FormEnvironment{state_, messages_, [this] { endRequested_ = true; }, work_.Path(),
                             noFfmpeg_.Path().string()});
  }
  // The request log keeps growing during a test, so a caller compares the counts before and after
  // a step.
  size_t SeriesRequests() const {
    size_t count = 0;
    for (const std::string& request : service_->RequestLog())
      if (request.find("/ondemand/series?") != std::string::npos) ++count;
    return count;
  }

  FakeVlcLog log_;
  FakePrograms fakes_;
};

// Only the first line of keys.txt is searched at the start: the list holds "Solo" alone. All
// results are checked straight after construction, with no event loop run by the test in between.
TEST_F(AutoPlayWindowTest, TheFirstKeywordStartsTheLastEpisodeBeforeTheWindowShows) {
  work_.Write("keys.txt", "Solo\nPair\n");
  Construct();
  EXPECT_FALSE(form_->isVisible());
  EXPECT_EQ(Lines(form_->ListBox2), std::vector<QString>{QStringLiteral("Solo")});
  EXPECT_EQ(form_->Label1->text(), QStringLiteral("S1"));
  // Index 1 is the second of two lines, the last episode.
  EXPECT_EQ(form_->ListBox1->ItemIndex(), 1);
  EXPECT_EQ(log_.Calls(), kLastEpisodeStart);
  EXPECT_EQ(state_.SelectedTitle, "Last");
  EXPECT_TRUE(form_->Timer1->isActive());
  EXPECT_TRUE(messages_.messages.empty());
  EXPECT_TRUE(messages_.errors.empty());
}

// AutoPlay is switched off before the search, because the search itself runs the chain. The
// episodes are still listed, but VLC gets no call and the timer stays off.
TEST_F(AutoPlayWindowTest, WithoutAutoPlayTheSeriesOpensAndNothingStarts) {
  MakeForm();
  form_->AutoPlay->setChecked(false);
  Search(QStringLiteral("Solo"));
  EXPECT_EQ(Lines(form_->ListBox1),
            (std::vector<QString>{QStringLiteral("First D2"), QStringLiteral("Last D1")}));
  EXPECT_EQ(log_.Calls(), std::vector<std::string>{});
  EXPECT_FALSE(form_->Timer1->isActive());
}

struct NoOpeningCase {
  const char* name;
  const char* keyword;
  const char* count;  // Label8
};

class NoOpeningTest : public AutoPlayWindowTest,
                      public testing::WithParamInterface<NoOpeningCase> {};

// Both series that "Pair" matches have an episode, so an empty list together with an unchanged
// request count shows that neither was opened.
TEST_P(NoOpeningTest, OpensNothing) {
  MakeForm();
  // Counted after the form is built, so that requests made by the start do not matter.
  const size_t requests = SeriesRequests();
  Search(QString::fromUtf8(GetParam().keyword));
  EXPECT_EQ(form_->Label8->text(), QString::fromUtf8(GetParam().count));
  EXPECT_EQ(SeriesRequests(), requests);
  EXPECT_EQ(form_->ListBox1->count(), 0);
  EXPECT_EQ(log_.Calls(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Cases, NoOpeningTest,
                         testing::Values(NoOpeningCase{"two_matches", "Pair", "2"},
                                         NoOpeningCase{"no_match", "Nothing like it", "0"}),
                         CaseName());

TEST_F(AutoPlayWindowTest, ASeriesWithoutEpisodesStartsNothingAndSaysNothing) {
  MakeForm();
  Search(QStringLiteral("Empty"));
  // The label shows that the series was opened, so the silence that follows comes from its empty
  // list and not from a search without a match.
  EXPECT_EQ(form_->Label1->text(), QStringLiteral("S4"));
  EXPECT_EQ(log_.Calls(), std::vector<std::string>{});
  EXPECT_TRUE(messages_.messages.empty());
  EXPECT_TRUE(messages_.errors.empty());
}

// The first search runs without AutoPlay and only leaves "P D" in the list. The second has it on
// and fails to download its series. The old line is still there to be played, so an empty VLC log
// shows that the chain stopped at the failure.
TEST_F(AutoPlayWindowTest, AFailedSeriesDownloadEndsTheChainBeforeTheEarlierSeriesPlays) {
  MakeForm();
  form_->AutoPlay->setChecked(false);
  Search(QStringLiteral("Pair one"));  // the earlier series: one episode listed
  ASSERT_EQ(form_->ListBox1->count(), 1);
  form_->AutoPlay->setChecked(true);
  state_.CatalogueHost = "127.0.0.1:1";  // the new arrivals are kept; the series fails
  Search(QStringLiteral("Solo"));
  EXPECT_EQ(messages_.messages, std::vector<std::string>{"EIdSocketError"});
  EXPECT_EQ(Lines(form_->ListBox1), std::vector<QString>{QStringLiteral("P D")});
  EXPECT_EQ(log_.Calls(), std::vector<std::string>{});
  EXPECT_FALSE(form_->Timer1->isActive());
}

TEST_F(AutoPlayWindowTest, SearchWithRecordCheckedRecordsTheLastEpisode) {
  MakeForm();
  form_->RadioButton3->setChecked(true);
  Search(QStringLiteral("Solo"));
  // The recorder is a separate process whose run may show up only after Search returns, hence the
  // polling. The assertion also guards the call to front() below.
  ASSERT_TRUE(PollUntil([&] { return fakes_.Runs("ffmpeg").size() == 1; }));
  const auto arguments = fakes_.Runs("ffmpeg").front().arguments;
  ASSERT_FALSE(arguments.empty());
  // The output file is named after the episode's title.
  EXPECT_EQ(arguments.back(), "./Last.m4a");
  EXPECT_EQ(form_->Label9->text(), QStringLiteral("Start"));
  EXPECT_EQ(log_.Calls(), std::vector<std::string>{});
}

// Search is expected to block here, so a second thread has to let the held ffplay end.
TEST_F(AutoPlayWindowTest, SearchWithFfplayCheckedReturnsOnlyAfterFfplayHasEnded) {
  MakeForm();
  form_->RadioButton2->setChecked(true);
  // Must come before the search, or ffplay could end by itself and the test would prove nothing.
  fakes_.Hold(true);
  std::atomic<bool> released = false;
  std::thread releaser([&] {
    // When ffplay does not appear, the thread gives up with the flag still false, and the check
    // after the join fails.
    if (!PollUntil([&] { return fakes_.Runs("ffplay").size() == 1; })) return;
    // Gives a Search that does not wait the time to return while the flag is still false.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Set before the release: once ffplay can end, a Search that waited for it must find the flag
    // true.
    released = true;
    fakes_.Release(fakes_.Runs("ffplay").front());
  });
  Search(QStringLiteral("Solo"));
  // Copied before the join, which waits for the releaser and would let the flag become true even
  // if Search had returned early.
  const bool releasedBeforeReturn = released;
  releaser.join();
  EXPECT_TRUE(releasedBeforeReturn);
  const auto runs = fakes_.Runs("ffplay");
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_TRUE(fakes_.Ended(runs.front()));
  // The default parameter text "-loglevel quiet " arrives as two arguments, with the address after
  // them.
  EXPECT_EQ(runs.front().arguments,
            (std::vector<std::string>{"-loglevel", "quiet", "http://x/last.m3u8"}));
}

TEST_F(AutoPlayWindowTest, WithoutVlcTheChainGoesThroughTheLoadFailuresAndTheProgramEnds) {
  // Replaces the folder registered in SetUp, and has to happen before Construct, since the load is
  // tried during the start.
  RegisterVlcFolder(*xdg_, "");
  work_.Write("keys.txt", "Solo\n");
  Construct();
  std::vector<std::string> expected = {
      "このプログラムはVLCPlayer 64bit版がインストールされていることが動作のために必要です。"
      "インストール後に起動してください",
      "libvlc.so.5 loading error", "libvlccore.so.9 loading error"};
  // Guards the range of three taken from the front below.
  ASSERT_GE(messages_.messages.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(messages_.messages.begin(), messages_.messages.begin() + 3),
            expected);
  // The three messages above and fourteen more, seventeen in all, the last of them about
  // libvlc_release.
  EXPECT_EQ(messages_.messages.size(), 3u + 14u);
  EXPECT_EQ(messages_.messages.back(), "getting libvlc_release is failed");
  // The chain still got as far as selecting the last episode; the request to end the program comes
  // through the callback given to the form.
  EXPECT_EQ(form_->ListBox1->ItemIndex(), 1);
  EXPECT_TRUE(endRequested_);
  EXPECT_EQ(log_.Calls(), std::vector<std::string>{});
}

}  // namespace
