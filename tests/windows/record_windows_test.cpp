// The recorder on Windows: ended in the middle of a recording, its ffmpeg.exe, held
// in the recorder's job object, ends with it; its help names the Windows folders.
// clang-format off
#include <windows.h>
#include <tlhelp32.h>
// clang-format on

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "platform/code_page.h"
#include "support/recorder_fixture.h"
#include "support/silent_listener.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The id of the ffmpeg.exe that process started, once there is one.
std::optional<DWORD> FfmpegChild(DWORD process) {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return std::nullopt;
  std::optional<DWORD> child;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more && !child;
       more = Process32NextW(snapshot, &entry)) {
    if (entry.th32ParentProcessID == process && _wcsicmp(entry.szExeFile, L"ffmpeg.exe") == 0) {
      child = entry.th32ProcessID;
    }
  }
  CloseHandle(snapshot);
  return child;
}

class RecorderEndTest : public RecorderFixture {};

// The recorder killed while ffmpeg waits for a stalled segment: ffmpeg ends too,
// without a process of the test's to end it, and keeps no file.
TEST_F(RecorderEndTest, TakesItsFfmpegWithIt) {
  const SilentListener silent;
  AddSeries("終わる番組",
            SetPlaylist({kWholeStream[0], kWholeStream[1],
                         "http://" + silent.HostAndPort() + "/seg.ts", kWholeStream[3]}));
  QProcess* running = Start({"record", "終わる番組"});
  const auto recorder = static_cast<DWORD>(running->processId());
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  std::optional<DWORD> ffmpeg;
  while (!(ffmpeg = FfmpegChild(recorder)) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_TRUE(ffmpeg) << "the recording did not start";
  const HANDLE ffmpegProcess = OpenProcess(SYNCHRONIZE, FALSE, *ffmpeg);
  ASSERT_NE(ffmpegProcess, nullptr);

  KillWithItsGroup(*running);
  Finish(running);
  EXPECT_EQ(WaitForSingleObject(ffmpegProcess, 30'000), WAIT_OBJECT_0)
      << "ffmpeg outlived the recorder";
  CloseHandle(ffmpegProcess);
  EXPECT_FALSE(fs::exists(work_.Path() / platform::PathFromUtf8("終わる番組 第1回.m4a")));
}

// The help names where a Windows user's files are, not the Linux folders.
TEST(RecorderHelpTest, NamesTheWindowsFolders) {
  const TempFolder work;
  const RunResult help = FinishProgram(StartProgram(ONDOLIN_RECORD_BINARY, {"--help"}, work.Path(), {}));
  EXPECT_EQ(help.exitCode, 0);
  for (const char* place : {"%APPDATA%\\Ondolin", "%LOCALAPPDATA%\\Ondolin", "Music folder"}) {
    EXPECT_NE(help.out.find(place), std::string::npos) << place << " in\n" << help.out;
  }
  EXPECT_EQ(help.out.find("XDG"), std::string::npos) << help.out;
}

}  // namespace
