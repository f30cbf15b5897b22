// The Windows platform layer against Windows' own services: the ANSI code page, the
// debugger output, the registry, module loading, program start and Winsock. Run
// under Wine on Linux, with the Japanese ANSI code page (932).
// clang-format off
#include <winsock2.h>
#include <windows.h>
// clang-format on

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/code_page.h"
#include "platform/debug_output.h"
#include "platform/machine_settings.h"
#include "platform/modules.h"
#include "platform/processes.h"
#include "platform/sleep_lock.h"
#include "platform/sockets.h"
#include "playback/program_arguments.h"
#include "support/case_name.h"
#include "windows/windows_support.h"

namespace {

namespace fs = std::filesystem;

// Collects what this process writes to the debugger output. OutputDebugString
// hands its text to a debugger by raising an exception, the wide form first where
// the system has one; a handler that takes it stands in for the debugger.
class DebugOutputCapture {
 public:
  DebugOutputCapture() : handler_(AddVectoredExceptionHandler(1, &Take)) { messages_.clear(); }
  ~DebugOutputCapture() { RemoveVectoredExceptionHandler(handler_); }
  DebugOutputCapture(const DebugOutputCapture&) = delete;
  DebugOutputCapture& operator=(const DebugOutputCapture&) = delete;

  const std::vector<std::string>& Messages() const { return messages_; }

 private:
  static constexpr DWORD kText = 0x40010006;      // DBG_PRINTEXCEPTION_C
  static constexpr DWORD kWideText = 0x4001000A;  // DBG_PRINTEXCEPTION_WIDE_C

  static LONG CALLBACK Take(EXCEPTION_POINTERS* exception) {
    const EXCEPTION_RECORD& record = *exception->ExceptionRecord;
    const ULONG_PTR text = record.ExceptionInformation[1];
    if (record.ExceptionCode == kWideText) {
      messages_.push_back(Utf8(reinterpret_cast<const wchar_t*>(text)));
    } else if (record.ExceptionCode == kText) {
      messages_.push_back(platform::FromSystemCodePage(reinterpret_cast<const char*>(text)));
    } else {
      return EXCEPTION_CONTINUE_SEARCH;
    }
    return EXCEPTION_CONTINUE_EXECUTION;
  }

  static inline std::vector<std::string> messages_;
  void* handler_;
};

TEST(CodePageTest, ConvertsBetweenUtf8AndTheAnsiCodePage) {
  ASSERT_EQ(GetACP(), 932u) << "the cases are written for the Japanese ANSI code page";
  struct Case {
    const char* name;
    std::string utf8;
    std::string codePage;  // the same text in code page 932 (Shift_JIS)
    std::string back;      // the code-page text read back as UTF-8
  };
  const Case cases[] = {
      {"ascii", "c:\\ffmpeg\\bin", "c:\\ffmpeg\\bin", "c:\\ffmpeg\\bin"},
      {"japanese", "ジャズ", "\x83\x57\x83\x83\x83\x59", "ジャズ"},
      // No look-alike: a missing character becomes the code page's default one.
      {"not_in_code_page", "café €", "caf? ?", "caf? ?"},
      {"empty", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::ToSystemCodePage(c.utf8), c.codePage);
    EXPECT_EQ(platform::FromSystemCodePage(c.codePage), c.back);
  }
}

TEST(PathTest, AUtf8PathReachesAFolderNamedBeyondTheCodePage) {
  TempFolder temp;
  // "é" is not in the ANSI code page: only a wide name reaches this folder.
  const std::wstring folder = temp.Path().wstring() + L"\\ツール é";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  std::ofstream(fs::path(folder + L"\\ffmpeg.exe")) << "tool";

  const std::string utf8 = Utf8(folder + L"\\ffmpeg.exe");
  EXPECT_TRUE(fs::is_regular_file(platform::PathFromUtf8(utf8))) << utf8;
  EXPECT_EQ(platform::PathToUtf8(fs::path(folder + L"\\ffmpeg.exe")), utf8);
}

TEST(DebugOutputTest, WritesTheTextToTheDebuggerOutput) {
  const DebugOutputCapture capture;
  ASSERT_TRUE(platform::DebugOutputEnabled());
  platform::DebugOutput("Stat 接続しました。");
  EXPECT_EQ(capture.Messages(), std::vector<std::string>{"Stat 接続しました。"});
}

struct MachineSettingCase {
  std::string name;  // the key below HKEY_LOCAL_MACHINE\Software\OndolinTest
  std::optional<std::string> installDir;
};

class MachineSettingTest : public testing::TestWithParam<MachineSettingCase> {};

// The values are written by write-machine-settings.cmake before the tests run.
TEST_P(MachineSettingTest, ReadsTheStringAsStoredInThe64BitView) {
  EXPECT_EQ(platform::ReadMachineSetting("OndolinTest", GetParam().name, "InstallDir"),
            GetParam().installDir);
}

INSTANTIATE_TEST_SUITE_P(
    Values, MachineSettingTest,
    testing::Values(MachineSettingCase{"String", "C:\\Program Files\\VideoLAN\\VLC"},
                    MachineSettingCase{"Japanese", "D:\\プログラム\\VLC"},
                    // Taken as stored, without expanding the variable.
                    MachineSettingCase{"Expandable", "%ProgramFiles%\\VideoLAN\\VLC"},
                    MachineSettingCase{"Empty", ""},
                    // The key exists without the value.
                    MachineSettingCase{"NoValue", ""},
                    // No such key.
                    MachineSettingCase{"Missing", std::nullopt},
                    // A 32-bit registration is not seen by the 64-bit program.
                    MachineSettingCase{"Only32", std::nullopt}),
    CaseName());

TEST(MachineSettingErrorTest, AValueThatIsNotAStringIsAnError) {
  EXPECT_THROW(platform::ReadMachineSetting("OndolinTest", "Number", "InstallDir"),
               std::runtime_error);
}

struct ModuleCase {
  std::string name;
  std::wstring folder;  // below the test's folder, which holds the sample module
  std::wstring file;
  const char* entryPoint;
  bool loads;
  bool found;
};

class ModuleTest : public testing::TestWithParam<ModuleCase> {};

// Each case runs in a process of its own, so no case finds a module an earlier one
// left loaded.
TEST_P(ModuleTest, LoadsByFullPathInTheCodePageAndFindsEntryPoints) {
  const ModuleCase& c = GetParam();
  TempFolder temp;
  const fs::path folder = temp.Path() / c.folder;
  fs::create_directories(folder);
  fs::copy_file(ProgramFolder() / L"sample_module.dll", folder / L"sample_module.dll");
  const std::string path = platform::ToSystemCodePage(Utf8((folder / c.file).wstring()));
  const DebugOutputCapture capture;

  void* module = platform::LoadModule(path);
  ASSERT_EQ(module != nullptr, c.loads);
  if (!c.loads) {
    // The loader's reason, after the path.
    ASSERT_EQ(capture.Messages().size(), 1u);
    const std::string prefix = platform::FromSystemCodePage(path) + ": ";
    EXPECT_TRUE(capture.Messages()[0].starts_with(prefix)) << capture.Messages()[0];
    EXPECT_GT(capture.Messages()[0].size(), prefix.size());
  }
  void* entryPoint = platform::ModuleSymbol(module, c.entryPoint);
  ASSERT_EQ(entryPoint != nullptr, c.found);
  if (c.found) {
    EXPECT_EQ(reinterpret_cast<int (*)()>(entryPoint)(), 42);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Modules, ModuleTest,
    testing::Values(
        ModuleCase{"present", L"", L"sample_module.dll", "ondolin_sample_answer", true, true},
        ModuleCase{"japanese_folder", L"モジュール", L"sample_module.dll", "ondolin_sample_answer",
                   true, true},
        ModuleCase{"missing_entry_point", L"", L"sample_module.dll", "libvlc_new", true, false},
        ModuleCase{"missing_file", L"", L"libvlc.dll", "libvlc_new", false, false}),
    CaseName());

struct ProgramStartCase {
  std::string name;
  std::vector<std::string> arguments;
  bool hidden;
};

// Starts a copy of argument_echo from a folder whose name has a blank and Japanese
// letters, with the joined text of the arguments, and reads what it received.
class ProgramStartTest : public testing::TestWithParam<ProgramStartCase> {
 protected:
  void SetUp() override {
    folder_ = temp_.Path() / L"テスト プログラム";
    fs::create_directories(folder_);
    fs::copy_file(ProgramFolder() / L"argument_echo.exe", folder_ / L"argument_echo.exe");
    echoFile_ = temp_.Path() / L"echo.bin";
    SetEnvironmentVariableW(L"ONDOLIN_ECHO_FILE", echoFile_.c_str());
  }

  std::string Program(const wchar_t* name) const { return Utf8((folder_ / name).wstring()); }

  TempFolder temp_;
  fs::path folder_;
  fs::path echoFile_;
};

TEST_P(ProgramStartTest, TheProgramReceivesExactlyTheArguments) {
  const ProgramStartCase& c = GetParam();
  const platform::ProgramStart start{Program(L"argument_echo"), c.arguments,
                                     playback::JoinArguments(c.arguments), c.hidden};
  const std::optional<platform::ProcessHandle> process = platform::StartProgram(start);
  ASSERT_TRUE(process.has_value());
  platform::WaitForProgram(*process);

  // The program writes only after a pause: the file is whole once the wait is over.
  const Echo echo = ReadEcho(echoFile_);
  EXPECT_EQ(echo.show, c.hidden ? SW_HIDE : SW_SHOWNORMAL) << "-2: the program had not ended";
  EXPECT_EQ(echo.arguments, c.arguments);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, ProgramStartTest,
    testing::Values(
        ProgramStartCase{"plain", {"-loglevel", "quiet", "https://example.org/a/b.m3u8"}, false},
        ProgramStartCase{"none", {}, true},  // an empty parameter text
        ProgramStartCase{"empty", {"", "a", ""}, true},
        ProgramStartCase{"blank", {"two words", " "}, true},
        ProgramStartCase{"tab_line_feed_vertical_tab", {"a\tb", "c\nd", "e\vf"}, true},
        ProgramStartCase{"quote", {"say \"hi\"", "\"", "\"\""}, true},
        ProgramStartCase{"backslashes_before_a_quote", {"a\\\"b", "a\\\\\\\"b", "\\\"x"}, true},
        ProgramStartCase{"backslashes_at_the_end", {"C:\\Program Files\\", "a b\\\\"}, true},
        ProgramStartCase{"backslashes_unquoted", {"C:\\ffmpeg\\bin\\", "\\\\server\\share"}, true},
        ProgramStartCase{"japanese", {"ジャズ 特集", "ニュース"}, true},
        ProgramStartCase{"recording",
                         playback::RecordArguments("http://h/a b\".m3u8", "-今日: \"夜\"?"), true}),
    CaseName());

TEST_F(ProgramStartTest, AProgramThatCannotRunGivesNone) {
  std::ofstream(folder_ / L"ffplay.exe") << "not a program";
  const std::string programs[] = {Program(L"ffmpeg"), Program(L"ffplay")};  // missing, not one
  for (const std::string& program : programs) {
    SCOPED_TRACE(program);
    EXPECT_EQ(platform::StartProgram({program, {"-i", "x"}, "-i x", true}), std::nullopt);
  }
}

TEST(SocketTest, CloseSocketClosesAWinsockSocket) {
  WSADATA data{};
  ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
  const SOCKET socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  ASSERT_NE(socket, INVALID_SOCKET);
  platform::CloseSocket(static_cast<long long>(socket));
  int type = 0;
  int size = sizeof(type);
  EXPECT_EQ(getsockopt(socket, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &size),
            SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
  WSACleanup();
}

// Held while it lives. (Wine keeps one state for the whole process, Windows one per
// thread: that the lock is the thread's alone shows on Windows only.)
TEST(SleepLockTest, TheThreadKeepsTheSystemAwakeWhileTheLockLives) {
  EXPECT_FALSE(ThreadKeepsTheSystemAwake());
  {
    const platform::SleepLock lock;
    EXPECT_TRUE(ThreadKeepsTheSystemAwake());
  }
  EXPECT_FALSE(ThreadKeepsTheSystemAwake());
}

}  // namespace
