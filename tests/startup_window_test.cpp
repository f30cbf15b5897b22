/*
 * Checks what the window does as it starts: filling the keyword box from keys.txt and searching
 * with its first line, enabling the modes that need ffmpeg, and reporting a missing VLC, an
 * unreadable file or a failed download. Files go into the working folder before the form is made,
 * because start-up reads them. Some tests build the form with MakeForm, those about how the
 * program ends go through Run, and the last constructs TForm1 itself.
 */
#include <QApplication>
#include <QThread>

#include "app/startup.h"
#include "support/window_fixture.h"

namespace {

constexpr const char* kNoVlcMessage =
    "このプログラムはVLCPlayer 64bit版がインストールされていることが動作のために必要です。"
    "インストール後に起動してください";

class StartupTest : public WindowTest {
 protected:
  // RunOndolin is not handed state_, so the service's host reaches it through a file in the
  // working folder.
  int Run() {
    work_.Write("cataloguehost.txt", service_->Host());
    return app::RunOndolin(*qobject_cast<QApplication*>(QCoreApplication::instance()), messages_,
                           app::StartupOptions{work_.Path(), noFfmpeg_.Path().string()});
  }
};

TEST_F(StartupTest, FillsTheKeywordBoxAndSearchesWithTheFirstLine) {
  SetCorners(R"([{"id":1,"title":"abc","a":"","b":"","c":"","d":"","s":"S","c2":"C"},)"
             R"({"id":2,"title":"xyz","a":"","b":"","c":"","d":"","s":"S2","c2":"C2"}])");
  // The literal is split after the byte order mark, or a, b and c would be read as more hex digits
  // of the last escape. The blank line counts as an item, which makes three.
  work_.Write("keys.txt",
              "\xEF\xBB\xBF"
              "abc\n\nxyz\n");
  app::TForm1& form = MakeForm();
  ASSERT_EQ(form.ComboBox1->count(), 3);
  EXPECT_EQ(form.ComboBox1->itemText(1), QString());
  EXPECT_EQ(form.ComboBox1->currentText(), QStringLiteral("abc"));
  EXPECT_EQ(Lines(form.ListBox2), std::vector<QString>{QStringLiteral("abc")});
}

TEST_F(StartupTest, ReadsTheFirstKeywordsOfALongFileAndSaysTheRestWasLeftOut) {
  SetCorners("[]");
  std::string keys;
  // The 20,000 short lines come to 128,890 bytes, far below 1 MB, so it is the line limit that
  // cuts the list.
  for (int i = 0; i < 20'000; ++i) keys += "k" + std::to_string(i) + "\n";
  work_.Write("keys.txt", keys);
  app::TForm1& form = MakeForm();
  ASSERT_EQ(form.ComboBox1->count(), 10'000);
  EXPECT_EQ(form.ComboBox1->itemText(9'999), QStringLiteral("k9999"));
  EXPECT_EQ(messages_.messages,
            std::vector<std::string>{"keys.txt が大きすぎるため、先頭の10000行（1 MB "
                                     "まで）だけを読み込みました。残りは省きました。"});
}

TEST_F(StartupTest, AKeywordFileWithoutLinesLeavesTheBoxAsItWas) {
  SetCorners("[]");
  work_.Write("keys.txt", "");
  app::TForm1& form = MakeForm();
  EXPECT_EQ(form.ComboBox1->count(), 0);
  // With no first line to copy, the text keeps its initial value.
  EXPECT_EQ(form.ComboBox1->currentText(), QStringLiteral("ComboBox1"));
}

TEST_F(StartupTest, DisablesRecordAndFfplayWithoutFfmpeg) {
  SetCorners("[]");
  app::TForm1& form = MakeForm();
  EXPECT_FALSE(form.RadioButton3->isEnabled());
  EXPECT_FALSE(form.RadioButton2->isEnabled());
  EXPECT_TRUE(form.RadioButton1->isEnabled());
  EXPECT_TRUE(form.RadioButton1->isChecked());

  TempFolder tools;
  // An empty file named ffmpeg is enough. No ffplay is created: its path is composed from the
  // folder, whose trailing newline is dropped.
  tools.Write("ffmpeg", "");
  work_.Write("ffmpegdir.txt", tools.Path().string() + "\n");
  app::TForm1& found = MakeForm();
  EXPECT_TRUE(found.RadioButton3->isEnabled());
  EXPECT_TRUE(found.RadioButton2->isEnabled());
  EXPECT_EQ(state_.Tools.FfplayPath, tools.Path().string() + "/ffplay");
}

TEST_F(StartupTest, WithoutVlcShowsTheMessageAndEndsOnceTheLoopRuns) {
  SetCorners("[]");
  xdg_->Write("VideoLAN/VLC.conf", "[General]\nInstallDir=\n");
  const int exitCode = Run();
  xdg_->Write("VideoLAN/VLC.conf", "[General]\nInstallDir=/opt/vlc\n");
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(messages_.messages, std::vector<std::string>{kNoVlcMessage});
  EXPECT_TRUE(messages_.errors.empty());
}

TEST_F(StartupTest, AnUnreadableKeywordFileEndsStartUp) {
  // Opening this link succeeds but reading at offset 0 fails, even for root, so the test meets a
  // read error and not a missing file.
  std::filesystem::create_symlink("/proc/self/mem", work_.Path() / "keys.txt");
  EXPECT_EQ(Run(), 0);
  ASSERT_EQ(messages_.errors.size(), 1u);
  EXPECT_NE(messages_.errors[0].find("keys.txt"), std::string::npos) << messages_.errors[0];
  EXPECT_EQ(app::Form1, nullptr);
}

// Keeps whether every message was shown on the window's thread.
class ThreadProbe : public RecordingMessages {
 public:
  void ShowMessage(const std::string& text) override {
    // One message from another thread leaves the flag false for good.
    onWindowThread = onWindowThread && QThread::currentThread() == qApp->thread();
    RecordingMessages::ShowMessage(text);
  }
  bool onWindowThread = true;
};

// The start-up download runs while the controls are made, but its failure is
// shown by the start-up search, after the messages of the steps before it.
TEST_F(StartupTest, AFailedStartUpDownloadIsShownAtTheSearchAfterTheEarlierMessages) {
  xdg_->Write("VideoLAN/VLC.conf", "[General]\nInstallDir=\n");
  std::string keys;
  for (int i = 0; i < 20'000; ++i) keys += "k" + std::to_string(i) + "\n";
  work_.Write("keys.txt", keys);
  // Nothing normally listens on port 1, so the connection is refused at once.
  state_.CatalogueHost = "127.0.0.1:1";
  ThreadProbe probe;
  bool endRequested = false;
  app::TForm1 form(app::FormEnvironment{state_, probe, [&endRequested] { endRequested = true; },
                                        work_.Path(), noFfmpeg_.Path().string()});
  xdg_->Write("VideoLAN/VLC.conf", "[General]\nInstallDir=/opt/vlc\n");
  EXPECT_EQ(probe.messages,
            (std::vector<std::string>{kNoVlcMessage,
                                      "keys.txt が大きすぎるため、先頭の10000行（1 MB "
                                      "まで）だけを読み込みました。残りは省きました。",
                                      "EIdSocketError"}));
  EXPECT_TRUE(probe.onWindowThread);
  // The missing VLC asks for the end, yet the constructor still goes on to the keywords and the
  // search.
  EXPECT_TRUE(endRequested);
  EXPECT_FALSE(state_.NewArrivalsLoaded);
}

}  // namespace
