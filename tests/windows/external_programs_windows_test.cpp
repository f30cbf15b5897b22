// ffmpeg's and ffplay's starts on Windows: argument_echo, copied under their names
// into a folder whose name has a blank and Japanese letters, writes back how it was
// shown and what CommandLineToArgvW gave it.
// clang-format off
#include <windows.h>
// clang-format on

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "playback/external_programs.h"
#include "playback/program_arguments.h"
#include "support/recording_messages.h"
#include "windows/windows_support.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kAddress = "https://localhost:8443/streams/ジャズ/a b.m3u8";

class ExternalProgramsTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(folder_);
    for (const wchar_t* name : {L"ffmpeg.exe", L"ffplay.exe"})
      fs::copy_file(ProgramFolder() / L"argument_echo.exe", folder_ / name);
    SetEnvironmentVariableW(L"ONDOLIN_ECHO_FILE", echoFile_.c_str());
  }

  std::string Program(const wchar_t* name) const { return Utf8((folder_ / name).wstring()); }

  TempFolder temp_;
  const fs::path folder_ = temp_.Path() / L"ツール ffmpeg";
  const fs::path echoFile_ = temp_.Path() / L"echo.bin";
  RecordingMessages messages_;
};

TEST_F(ExternalProgramsTest, RecordsHiddenIntoTheWorkingFolderUnderTheTitle) {
  std::optional<playback::RecordingEnd> end;
  playback::RunRecording(
      playback::RecordingStart(Program(L"ffmpeg"), kAddress, "今日の \"ジャズ\" 特集?"),
      [&](playback::RecordingEnd value) { end = value; });
  EXPECT_EQ(end, playback::RecordingEnd::kFinished);
  // argument_echo writes only after a pause: the file is whole once the wait is over.
  const Echo echo = ReadEcho(echoFile_);
  EXPECT_EQ(echo.show, SW_HIDE);
  // clang-format off
  const std::vector<std::string> expected = {
      "-y", "-http_seekable", "0", "-i", kAddress, "-loglevel", "quiet", "-vn",
      "-bsf", "aac_adtstoasc", "-acodec", "copy", ".\\今日の ジャズ 特集.m4a"};
  // clang-format on
  EXPECT_EQ(echo.arguments, expected);
}

TEST_F(ExternalProgramsTest, PlaysWithFfplayShownAndWaitsForItsEnd) {
  playback::RunExternalPlayer(
      playback::PlayerStart(Program(L"ffplay"), "-loglevel quiet ", kAddress), messages_);
  EXPECT_EQ(messages_.messages, std::vector<std::string>{});
  const Echo echo = ReadEcho(echoFile_);
  EXPECT_EQ(echo.show, SW_SHOWNORMAL) << "-2: the start did not wait for the end";
  EXPECT_EQ(echo.arguments, (std::vector<std::string>{"-loglevel", "quiet", kAddress}));
}

TEST_F(ExternalProgramsTest, AMissingProgramIsAnExecError) {
  fs::remove(folder_ / L"ffmpeg.exe");
  fs::remove(folder_ / L"ffplay.exe");
  std::optional<playback::RecordingEnd> end;
  playback::RunRecording(playback::RecordingStart(Program(L"ffmpeg"), kAddress, "t"),
                         [&](playback::RecordingEnd value) { end = value; });
  EXPECT_EQ(end, playback::RecordingEnd::kStartFailed);
  playback::RunExternalPlayer(
      playback::PlayerStart(Program(L"ffplay"), "-loglevel quiet ", kAddress), messages_);
  EXPECT_EQ(messages_.messages, std::vector<std::string>{"exec error"});
  EXPECT_FALSE(fs::exists(echoFile_));
}

}  // namespace
