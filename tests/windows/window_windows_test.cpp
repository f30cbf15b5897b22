// The window built for Windows, on Qt's offscreen platform, against the Linux
// build's catalogue service: the search and its messages, the episode list and the
// broadcast length, the start-up chain, VLC mode through the fake libvlc DLLs,
// Record and ffplay through argument_echo under ffmpeg's and ffplay's names, and
// the error display. Each test writes VLC's registration (RESOURCE_LOCK).
// clang-format off
#include <windows.h>
// clang-format on

#include <QTest>
#include <filesystem>

#include "app/desktop_place.h"
#include "support/case_name.h"
#include "support/fake_vlc.h"
#include "support/window_fixture.h"
#include "windows/windows_support.h"

namespace {

namespace fs = std::filesystem;

// The titles are chosen against the keywords: "ジャズ$" fits ids 1 and 3, while "夜の" and "^朝" fit one
// title each. Site and corner joined by "_" give the name of the series document, so id 1 opens
// series/S1_c1.
constexpr const char* kCorners = R"([
  {"id":1,"title":"夜のジャズ","a":"","b":"","c":"","d":"","site":"S1","corner":"c1"},
  {"id":2,"title":"朝のクラシック","a":"","b":"","c":"","d":"","site":"S2","corner":"c2"},
  {"id":3,"title":"今日のジャズ","a":"","b":"","c":"","d":"","site":"S3","corner":"c3"}])";

// The second episode's broadcast identifier makes its length 3000 seconds.
constexpr const char* kEpisodes = R"({"episodes":[
  {"program_title":"第1回","onair_date":"7月13日(日)放送","stream_url":"http://h/1.m3u8"},
  {"program_title":"第2回 \"特集\"","onair_date":"7月20日(日)放送","stream_url":"http://h/2 b.m3u8",
   "aa_contents_id":"v;2025-07-20T10:00:00+09:00_2025-07-20T10:50:00+09:00"}]})";

// The calls of one start, in the order the log must show them. The media is released as soon as
// the player has been made from it, and the volume is set before play. The handle names are fixed,
// so the list fits a start whose handles the fake numbers 1.
std::vector<std::string> StartCalls(const std::string& address) {
  return {"libvlc_new 0 null -> instance1",
          "libvlc_media_new_location instance1 " + address + " -> media1",
          "libvlc_media_player_new_from_media media1 -> player1",
          "libvlc_media_release media1",
          "libvlc_audio_set_volume player1 100",
          "libvlc_media_player_play player1"};
}

class WindowsWindowTest : public WindowTest {
 protected:
  // The base's SetUp goes first, for service_ is used right after it.
  void SetUp() override {
    WindowTest::SetUp();
    SetCorners(kCorners);
    // The three series share one document, so a test sees the same two episodes whichever series
    // it opens.
    for (const char* series : {"series/S1_c1", "series/S2_c2", "series/S3_c3"})
      service_->SetDocument(series, kEpisodes);
  }
  // Leaves a fixed registration behind, whatever folder the test had registered.
  void TearDown() override { RegisterVlcFolder(*xdg_, "/opt/vlc"); }

  void UseFakeVlc() { RegisterVlcFolder(*xdg_, FakeVlcFolder("full")); }
  // argument_echo as ffmpeg.exe and ffplay.exe, in the folder ffmpegdir.txt names.
  void UseEchoingTools() {
    // The blank in the folder's name makes the tests fail if the program's path is split at blanks
    // when it is started.
    const fs::path tools = tools_.Path() / L"ffmpeg bin";
    fs::create_directories(tools);
    for (const wchar_t* name : {L"ffmpeg.exe", L"ffplay.exe"})
      fs::copy_file(ProgramFolder() / L"argument_echo.exe", tools / name);
    // The line ends in CR LF, which must not be taken as part of the folder's name.
    work_.Write("ffmpegdir.txt", Utf8(tools.wstring()) + "\r\n");
    // Set in the process environment itself, which a child process inherits; argument_echo runs as
    // a child of the window's process.
    SetEnvironmentVariableW(L"ONDOLIN_ECHO_FILE", echoFile_.c_str());
  }
  void OpenJazz() {
    MakeForm();
    // With AutoPlay on, opening the series would already start an episode, before the test has
    // chosen its mode and row.
    form_->AutoPlay->setChecked(false);
    Search(QStringLiteral("夜の"));
    Open(QStringLiteral("夜のジャズ"));
  }
  // The mode is checked before the double click, because the click starts the episode in the mode
  // that is set at that moment.
  void Start(QRadioButton* mode, int row) {
    mode->setChecked(true);
    DoubleClick(form_->ListBox1, row);
  }
  // What argument_echo wrote once it has written.
  Echo EchoOnceWritten() const {
    // ReadEcho gives -2 until the file holds a whole first line. Events are processed during the
    // wait, so the window goes on working.
    EXPECT_TRUE(ProcessEventsUntil([&] { return ReadEcho(echoFile_).show != -2; }));
    return ReadEcho(echoFile_);
  }

  TempFolder tools_;
  // Initialised from tools_, so it must stay declared after it.
  const fs::path echoFile_ = tools_.Path() / L"echo.bin";
};

TEST_F(WindowsWindowTest, ListsTheJapaneseMatchesSortedAndCountsThem) {
  MakeForm();
  // The catalogue has 夜のジャズ (id 1) before 今日のジャズ (id 3); the list shows them the other way round,
  // which proves the sorting.
  Search(QStringLiteral("ジャズ$"));
  EXPECT_EQ(Lines(form_->ListBox2),
            (std::vector<QString>{QStringLiteral("今日のジャズ"), QStringLiteral("夜のジャズ")}));
  EXPECT_EQ(form_->Label8->text(), QStringLiteral("2"));
  Search(QStringLiteral("^朝"));
  EXPECT_EQ(Lines(form_->ListBox2), std::vector<QString>{QStringLiteral("朝のクラシック")});
  EXPECT_TRUE(messages_.errors.empty());
}

TEST_F(WindowsWindowTest, ShowsTheSearchErrors) {
  struct Case {
    const char* keyword;
    std::string error;
  };
  // The offset counts UTF-8 bytes, not characters: ジャズ takes 3 x 3 = 9 bytes and the parenthesis
  // one more, which gives 10.
  const Case cases[] = {
      {"", "RegEx に正規表現を指定する必要があります."},
      {"ジャズ(", "オフセット 10 で正規表現にエラーがあります: missing closing parenthesis."},
  };
  MakeForm();
  for (const Case& c : cases) {
    // Starts each case with no messages, so that the comparison sees the error of this keyword
    // alone.
    messages_ = RecordingMessages();
    Search(QString::fromUtf8(c.keyword));
    EXPECT_EQ(messages_.errors, std::vector<std::string>{c.error}) << c.keyword;
  }
}

TEST_F(WindowsWindowTest, AFailedDownloadAndAnErrorPageReachTheMessages) {
  // A download at start-up could add messages of its own, and the test expects exactly one.
  MakeFormWithoutStartUpDownload();
  state_.CatalogueHost = "127.0.0.1:1";
  Search(QStringLiteral("ジャズ"));
  EXPECT_EQ(messages_.messages, std::vector<std::string>{"EIdSocketError"});
  EXPECT_TRUE(messages_.errors.empty());

  state_.CatalogueHost = service_->Host();
  // The error page's body still gets as far as the JSON reader, so the failure shows up among the
  // errors as a reader error, not as a socket error.
  service_->SetDocument("new_arrivals", "<html><body>Service Unavailable</body></html>",
                        "503\nContent-Type: text/html");
  Search(QStringLiteral("ジャズ"));
  ASSERT_EQ(messages_.errors.size(), 1u);
  // rfind from position 0 finds the text only at the very start, so this checks the prefix and
  // leaves the rest of the message open.
  EXPECT_EQ(messages_.errors[0].rfind("JSON reader error", 0), 0u) << messages_.errors[0];
}

TEST_F(WindowsWindowTest, OpeningASeriesListsItsEpisodesAndAStartShowsTheBroadcastLength) {
  UseFakeVlc();
  OpenJazz();
  EXPECT_EQ(Lines(form_->ListBox1),
            (std::vector<QString>{QStringLiteral("第1回 7月13日(日)放送"),
                                  QStringLiteral("第2回 \"特集\" 7月20日(日)放送")}));
  // Row 1 is the second episode: 10:00:00 to 10:50:00 is 50 x 60 = 3000 seconds.
  Start(form_->RadioButton1, 1);
  EXPECT_EQ(form_->Label2->text(), QStringLiteral("3000"));
  EXPECT_EQ(form_->ProgressBar1->Max(), 3000);
  // One tick called directly instead of waiting for the timer. It takes a second off: 2999 = 49 x
  // 60 + 59, shown as 49:59.
  form_->Timer1Timer();
  EXPECT_EQ(form_->Label2->text(), QStringLiteral("2999"));
  EXPECT_EQ(form_->Label4->text(), QStringLiteral("49:59"));
}

TEST_F(WindowsWindowTest, TheFirstKeywordOpensTheSingleMatchAndPlaysItsLastEpisode) {
  UseFakeVlc();
  // The log must exist before MakeForm, since the start-up chain already plays the episode while
  // the form is being made.
  const FakeVlcLog log;
  // Only the first line is searched for at start-up. 朝の fits a single series, which is therefore
  // opened; ジャズ would fit two.
  work_.Write("keys.txt", "朝の\r\nジャズ\r\n");
  MakeForm();
  EXPECT_EQ(form_->ComboBox1->currentText(), QStringLiteral("朝の"));
  EXPECT_EQ(Lines(form_->ListBox2), std::vector<QString>{QStringLiteral("朝のクラシック")});
  EXPECT_EQ(form_->ListBox1->count(), 2);
  EXPECT_EQ(log.Calls(), StartCalls("http://h/2 b.m3u8"));
  EXPECT_TRUE(form_->Timer1->isActive());
}

TEST_F(WindowsWindowTest, VlcModePausesWithTheButtonAndSpaceFollowsTheSliderAndStops) {
  UseFakeVlc();
  OpenJazz();
  const FakeVlcLog log;
  // Row 0 has no broadcast identifier, yet its count also begins at 3000, as the 2999 after one
  // tick shows.
  Start(form_->RadioButton1, 0);
  form_->Timer1Timer();
  EXPECT_EQ(form_->Label2->text(), QStringLiteral("2999"));
  // Drops the calls of the start, so that the list below begins with the first pause.
  log.Clear();

  form_->Pause->click();
  EXPECT_EQ(form_->Pause->text(), QStringLiteral("Resume"));
  EXPECT_FALSE(form_->Timer1->isActive());
  // A widget gets the keyboard focus only in an active window. The list is given it to show that
  // Space works the Pause button from there too.
  form_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
  form_->ListBox1->setFocus();
  QTest::keyClick(form_->ListBox1, Qt::Key_Space);
  EXPECT_EQ(form_->Pause->text(), QStringLiteral("Pause"));
  EXPECT_TRUE(form_->Timer1->isActive());
  form_->TrackBar1->setValue(35);
  form_->Button2->click();
  // Pausing and resuming are the same libvlc call, so it appears twice. The player is stopped and
  // released before its instance; the media is absent because it was released at the start.
  EXPECT_EQ(log.Calls(), (std::vector<std::string>{"libvlc_media_player_pause player1",
                                                   "libvlc_media_player_pause player1",
                                                   "libvlc_audio_set_volume player1 35",
                                                   "libvlc_media_player_stop player1",
                                                   "libvlc_media_player_release player1",
                                                   "libvlc_release instance1"}));
  EXPECT_FALSE(form_->Timer1->isActive());
}

TEST_F(WindowsWindowTest, RecordHandsFfmpegTheArgumentsHiddenAndFfplayItsAddressShown) {
  UseEchoingTools();
  OpenJazz();
  Start(form_->RadioButton3, 1);
  // The blank in the address must stay inside one argument. The quotation marks of the title 第2回
  // "特集" are left out of the file name, since Windows does not allow them there.
  const Echo recording = EchoOnceWritten();
  EXPECT_EQ(recording.show, SW_HIDE);
  // clang-format off
  EXPECT_EQ(recording.arguments, (std::vector<std::string>{
      "-y", "-http_seekable", "0", "-i", "http://h/2 b.m3u8", "-loglevel", "quiet", "-vn",
      "-bsf", "aac_adtstoasc", "-acodec", "copy", ".\\第2回 特集.m4a"}));
  // clang-format on
  EXPECT_TRUE(ProcessEventsUntil([&] { return form_->Label9->text().isEmpty(); }));

  // Otherwise the recording's echo could be read as ffplay's if ffplay wrote nothing.
  fs::remove(echoFile_);
  Start(form_->RadioButton2, 0);  // returns once ffplay has ended
  const Echo playing = ReadEcho(echoFile_);
  EXPECT_EQ(playing.show, SW_SHOWNORMAL);
  EXPECT_EQ(playing.arguments, (std::vector<std::string>{"-loglevel", "quiet", "http://h/1.m3u8"}));
  EXPECT_TRUE(messages_.messages.empty());
}

// The Windows build's place on the desktop holds the system's sleep lock on the
// window's thread while an episode plays (sleep_lock_window_test has every moment).
TEST_F(WindowsWindowTest, ThePlaceKeepsTheSystemAwakeWhileAnEpisodePlays) {
  UseFakeVlc();
  OpenJazz();
  // Connected before anything plays, so that it sees the start. As a local it is destroyed before
  // the fixture's form, to which it is attached.
  const std::unique_ptr<app::WindowListener> place = app::ConnectDesktop()(*form_);
  EXPECT_FALSE(ThreadKeepsTheSystemAwake());
  Start(form_->RadioButton1, 1);
  EXPECT_TRUE(ThreadKeepsTheSystemAwake());
  form_->Pause->click();
  EXPECT_FALSE(ThreadKeepsTheSystemAwake());
  // The second click resumes, which must take the lock again; the stop below then has a held lock
  // to give up.
  form_->Pause->click();
  EXPECT_TRUE(ThreadKeepsTheSystemAwake());
  form_->Button2->click();
  EXPECT_FALSE(ThreadKeepsTheSystemAwake());
}

}  // namespace
