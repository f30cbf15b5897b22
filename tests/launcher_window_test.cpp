// A start from the application menu (--user-folders): the settings come from the
// user's settings folder and recordings land in the user's audio folder, whatever
// folder the program was started in.
#include <QApplication>

#include "app/startup.h"
#include "support/fake_programs.h"
#include "support/scoped_home.h"
#include "support/window_fixture.h"

namespace {

class LauncherTest : public WindowTest {
 protected:
  std::filesystem::path SettingsFolder() const { return home_.Path() / ".config/ondolin"; }
  std::filesystem::path AudioFolder() const { return home_.Path() / "Music/Ondolin"; }

  ScopedHome home_;
};

TEST_F(LauncherTest, ReadsTheSettingsFolderAndWorksInTheAudioFolder) {
  SetCorners(kOneSeries);
  service_->SetDocument("series/S1_c1", R"({"episodes":[]})");
  home_.Folder().Write(".config/ondolin/cataloguehost.txt", service_->Host());
  home_.Folder().Write(".config/ondolin/keys.txt", "Series\n");
  work_.Write("keys.txt", "a keyword of the folder it was started in\n");
  std::filesystem::current_path(work_.Path());
  xdg_->Write("VideoLAN/VLC.conf", "[General]\nInstallDir=\n");  // ends the run once it starts

  state_.CatalogueHost.clear();
  app::RunOndolin(*qobject_cast<QApplication*>(QCoreApplication::instance()), messages_,
                  app::StartupOptions{work_.Path(), noFfmpeg_.Path().string(), true});
  xdg_->Write("VideoLAN/VLC.conf", "[General]\nInstallDir=/opt/vlc\n");

  EXPECT_TRUE(messages_.errors.empty()) << messages_.errors.front();
  // The start-up search took keys.txt's keyword to the host of cataloguehost.txt,
  // found the one series and opened it.
  ASSERT_EQ(RequestCount(), 2u);
  EXPECT_NE(service_->RequestLog().back().find("S1"), std::string::npos);
  EXPECT_EQ(std::filesystem::current_path(), AudioFolder());
}

TEST_F(LauncherTest, MakesTheFoldersOnFirstStartAndRecordsIntoTheAudioFolder) {
  ASSERT_FALSE(std::filesystem::exists(home_.Path() / ".config"));
  const std::filesystem::path settingsFolder = app::EnterUserFolders();
  EXPECT_EQ(settingsFolder, SettingsFolder());
  EXPECT_TRUE(std::filesystem::is_directory(SettingsFolder()));
  EXPECT_TRUE(std::filesystem::is_directory(AudioFolder()));

  // A fake ffmpeg that writes the file its last argument names.
  const TempFolder tools;
  tools.Write("ffmpeg", "#!/bin/sh\nfor last; do :; done\necho recorded > \"$last\"\n");
  std::filesystem::permissions(tools.Path() / "ffmpeg", std::filesystem::perms::owner_exec,
                               std::filesystem::perm_options::add);
  home_.Folder().Write(".config/ondolin/ffmpegdir.txt", tools.Path().string());
  SetCorners(kOneSeries);
  service_->SetDocument("series/S1_c1", R"({"episodes":[{"program_title":"第1回",)"
                                        R"("onair_date":"D0","stream_url":"http://h/1.m3u8"}]})");
  form_ = std::make_unique<app::TForm1>(
      app::FormEnvironment{state_, messages_, [] {}, settingsFolder, noFfmpeg_.Path().string()});
  form_->show();
  form_->AutoPlay->setChecked(false);
  Search(QStringLiteral("Series"));
  Open(QStringLiteral("Series"));
  ASSERT_TRUE(form_->RadioButton3->isEnabled()) << "ffmpegdir.txt was not read";
  form_->RadioButton3->setChecked(true);
  DoubleClick(form_->ListBox1, 0);
  EXPECT_TRUE(PollUntil([&] { return std::filesystem::exists(AudioFolder() / "第1回.m4a"); }));
  EXPECT_FALSE(std::filesystem::exists(work_.Path() / "第1回.m4a"));
}

}  // namespace
