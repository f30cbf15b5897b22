// Running a program for its output as the recorder runs ffmpeg: output_child is the
// program, output_relay a recorder that a test asks to end through its console, as
// Ctrl+C, Ctrl+Break or a killed console window would.
// clang-format off
#include <windows.h>
// clang-format on

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/program_output.h"
#include "playback/program_arguments.h"
#include "support/case_name.h"
#include "windows/error_pattern.h"
#include "windows/windows_support.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Wine is slow to start programs: long enough for any of them to get going.
constexpr unsigned long kPatience = 60'000;
// The exit code of a program that RunProgramReadingOutput killed.
constexpr int kKilled = 1;

// A copy of output_child in a folder whose name has a blank and Japanese letters.
class ProgramOutputTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = temp_.Path() / L"テスト プログラム";
    fs::create_directories(folder_);
    fs::copy_file(ProgramFolder() / L"output_child.exe", folder_ / L"output_child.exe");
  }

  platform::ProgramStart Start(const std::wstring& program,
                               const std::vector<std::string>& arguments) const {
    return {Utf8((folder_ / program).wstring()), arguments, playback::JoinArguments(arguments),
            true};
  }

  TempFolder temp_;
  fs::path folder_;
};

struct OutputCase {
  std::string name;
  std::vector<std::string> arguments;
  std::optional<std::chrono::milliseconds> silenceLimit;
  std::string output;
  std::string errorOutput;
  std::optional<int> exitCode;
  bool silent;
};

class ProgramOutputCaseTest : public ProgramOutputTest,
                              public testing::WithParamInterface<OutputCase> {};

TEST_P(ProgramOutputCaseTest, ReadsTheOutputAndTheEndOfTheErrors) {
  const OutputCase& c = GetParam();
  std::string output;
  const platform::ProgramEnd end = platform::RunProgramReadingOutput(
      Start(L"output_child", c.arguments), [&](std::string_view piece) { output += piece; },
      c.silenceLimit);
  EXPECT_EQ(output, c.output);
  EXPECT_EQ(end.errorOutput, c.errorOutput);
  EXPECT_EQ(end.exitCode, c.exitCode);
  EXPECT_EQ(end.silent, c.silent);
  EXPECT_EQ(end.signal, 0);
  EXPECT_EQ(end.passedOn, 0);
}

const std::string kLines = "frame=1\nprogress=continue\n ジャズ 特集 \"夜\"\t\\\n";

INSTANTIATE_TEST_SUITE_P(
    Programs, ProgramOutputCaseTest,
    testing::Values(
        // The arguments reach the program whole through its command line.
        OutputCase{"output_and_the_error_tail",
                   {"write", "0", kLines, "10000"},
                   std::nullopt,
                   kLines,
                   ErrorPattern(10000).substr(10000 - platform::kErrorOutputLimit),
                   0,
                   false},
        OutputCase{"short_errors_and_an_exit_code",
                   {"write", "3", "", "100"},
                   std::nullopt,
                   "",
                   ErrorPattern(100),
                   3,
                   false},
        OutputCase{"large_exit_code",
                   {"write", "-1073741510", "x", "0"},
                   std::nullopt,
                   "x",
                   "",
                   -1073741510,
                   false},
        OutputCase{
            "a_healthy_program_under_a_limit", {"write", "0", "x", "0"}, 60s, "x", "", 0, false}),
    CaseName());

struct SilenceCase {
  std::string name;
  const char* mode;
  std::string errorStart;
};

class SilenceTest : public ProgramOutputTest, public testing::WithParamInterface<SilenceCase> {};

// The program would never end: the test ends only when it is killed. The limit
// counts from the start, which Wine may take longer over: a run whose program was
// killed before it had written its first line shows nothing, and is run again.
TEST_P(SilenceTest, AProgramThatWritesNothingIsKilled) {
  for (int attempt = 1;; ++attempt) {
    std::string output;
    const platform::ProgramEnd end = platform::RunProgramReadingOutput(
        Start(L"output_child", {GetParam().mode}), [&](std::string_view piece) { output += piece; },
        500ms);
    EXPECT_TRUE(end.silent);
    EXPECT_EQ(end.exitCode, kKilled);
    if (output.empty() && attempt < 5) continue;
    EXPECT_TRUE(output.starts_with("ready ")) << output;
    EXPECT_TRUE(end.errorOutput.starts_with(GetParam().errorStart)) << end.errorOutput;
    break;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Programs, SilenceTest,
    testing::Values(SilenceCase{"silent", "stall", ""},
                    // Only standard output counts, where ffmpeg writes its progress.
                    SilenceCase{"errors_do_not_count_as_output", "stall-with-errors",
                                "still here\n"}),
    CaseName());

TEST_F(ProgramOutputTest, HandsOutputOnAsItComes) {
  const fs::path answer = temp_.Path() / L"answer";
  std::string output;
  const platform::ProgramEnd end = platform::RunProgramReadingOutput(
      Start(L"output_child", {"handshake", Utf8(answer.wstring())}), [&](std::string_view piece) {
        output += piece;
        if (output == "first\n") temp_.Write(answer, "");
      });
  EXPECT_EQ(output, "first\nsecond\n");
  EXPECT_EQ(end.exitCode, 0) << "4: the first line came in only after the program had ended";
}

TEST_F(ProgramOutputTest, AProgramThatCannotRunGivesNoExitCode) {
  temp_.Write(folder_ / L"ffprobe.exe", "not a program");
  for (const wchar_t* program : {L"ffmpeg", L"ffprobe"}) {  // missing, not a program
    SCOPED_TRACE(Utf8(program));
    bool called = false;
    const platform::ProgramEnd end = platform::RunProgramReadingOutput(
        Start(program, {"-version"}), [&](std::string_view) { called = true; });
    EXPECT_EQ(end.exitCode, std::nullopt);
    EXPECT_FALSE(called);
    EXPECT_FALSE(end.silent);
  }
}

// output_relay, started on a console of its own, runs output_child (in the way
// mode names) and reports how it ended.
class RelayRun {
 public:
  RelayRun(const TempFolder& temp, const std::string& mode, unsigned long creationFlags)
      : result_(temp.Path() / L"result"),
        ready_(temp.Path() / L"ready"),
        requests_(temp.Path() / L"requests"),
        relay_(
            L"output_relay",
            {Utf8(result_.wstring()), Utf8(ready_.wstring()),
             Utf8((ProgramFolder() / L"output_child").wstring()), mode, Utf8(requests_.wstring())},
            creationFlags) {}

  bool Started() const { return relay_.Started(); }
  const HelperProcess& Relay() const { return relay_; }
  // The process id of the child, once it has said it is ready; 0 when it does not.
  unsigned long ChildId() const {
    const std::optional<std::string> ready = WaitForFile(ready_, kPatience);
    return ready && ready->starts_with("ready ") ? std::stoul(ready->substr(6)) : 0;
  }
  // What the relay wrote of the child's first line, for a failure to show.
  std::string Ready() const { return ReadFile(ready_); }
  std::string Result() const { return ReadFile(result_); }
  std::string Requests() const { return ReadFile(requests_); }

 private:
  fs::path result_, ready_, requests_;
  HelperProcess relay_;
};

struct RequestCase {
  std::string name;
  const char* event;  // as console_event takes it
  bool relayGroup;    // the relay leads a process group of its own, which the event
                      // goes to; else the event goes to the whole console
  const char* childMode;
  int passedOn;
  bool childEnds;  // the child ends on the request by itself
};

class RequestTest : public testing::TestWithParam<RequestCase> {};

// The relay is told to end; the child, in a process group of its own, hears of it
// only from the relay (Ctrl+C never reaches such a group), as Ctrl+Break.
TEST_P(RequestTest, IsPassedOnAndTheProgramEndsWithinTheGrace) {
  const RequestCase& c = GetParam();
  // Wine 8 has no Ctrl+Break: GenerateConsoleCtrlEvent fails for it (its server does
  // not implement the event), for the test as for the relay.
  if (RunningUnderWine() && std::string(c.event) == "break") {
    GTEST_SKIP() << "Wine cannot send Ctrl+Break";
  }
  const bool breakArrives = !RunningUnderWine();
  TempFolder temp;
  const RelayRun run(temp, c.childMode,
                     CREATE_NEW_CONSOLE | (c.relayGroup ? CREATE_NEW_PROCESS_GROUP : 0));
  ASSERT_TRUE(run.Started());
  ASSERT_NE(run.ChildId(), 0u) << "the child did not start: " << run.Ready();

  const std::string group = c.relayGroup ? std::to_string(run.Relay().Id()) : "0";
  const HelperProcess sender(L"console_event", {std::to_string(run.Relay().Id()), c.event, group});
  ASSERT_EQ(sender.Wait(kPatience), 0u) << "1: no console to join, 2: the event was not sent";
  ASSERT_EQ(run.Relay().Wait(kPatience), 0u) << "the relay did not end";

  // The child ends by itself only when the request reached it; else it is killed.
  const int exitCode = c.childEnds && breakArrives ? 0 : kKilled;
  EXPECT_EQ(run.Result(), std::to_string(exitCode) + " " + std::to_string(c.passedOn) + " 0");
  EXPECT_EQ(run.Requests(), breakArrives ? std::to_string(CTRL_BREAK_EVENT) + "\n" : "")
      << "the events the child received";
}

INSTANTIATE_TEST_SUITE_P(
    Events, RequestTest,
    testing::Values(RequestCase{"ctrl_c", "c", false, "await-request", SIGINT, true},
                    RequestCase{"ctrl_break", "break", true, "await-request", SIGTERM, true},
                    // A program deaf to the request is killed after the grace.
                    RequestCase{"ignored", "c", false, "ignore-request", SIGINT, false}),
    CaseName());

// The job that holds the child is closed with the relay, however it ends.
TEST(CallerEndTest, TheProgramDiesWithItsCaller) {
  TempFolder temp;
  const RelayRun run(temp, "stall", 0);
  ASSERT_TRUE(run.Started());
  const unsigned long childId = run.ChildId();
  ASSERT_NE(childId, 0u) << "the child did not start: " << run.Ready();
  const HANDLE child = OpenProcess(SYNCHRONIZE, FALSE, childId);
  ASSERT_NE(child, nullptr);

  run.Relay().Kill();
  EXPECT_EQ(WaitForSingleObject(child, kPatience), WAIT_OBJECT_0) << "the child outlived the relay";
  CloseHandle(child);
}

// Only a console's screen buffer is a terminal: the handles are set in turn as this
// process's standard output.
TEST(StandardOutputTest, IsATerminalOnlyOnAConsole) {
  TempFolder temp;
  const HANDLE file = CreateFileW((temp.Path() / L"out.txt").c_str(), GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, 0, nullptr);
  HANDLE pipeIn = nullptr, pipeOut = nullptr;
  ASSERT_TRUE(CreatePipe(&pipeIn, &pipeOut, nullptr, 0));
  struct Case {
    const char* name;
    HANDLE output;
    bool terminal;
  };
  std::vector<Case> cases = {
      {"file", file, false}, {"pipe", pipeOut, false}, {"none", nullptr, false}};
  // Wine without a display makes a console whose window it cannot make and whose
  // handles its console calls refuse: there a console cannot be told from a pipe.
  if (!RunningUnderWine()) {
    FreeConsole();
    ASSERT_TRUE(AllocConsole());
    cases.push_back(
        {"console",
         CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING, 0, nullptr),
         true});
  }
  const HANDLE kept = GetStdHandle(STD_OUTPUT_HANDLE);
  for (const Case& c : cases) {
    SetStdHandle(STD_OUTPUT_HANDLE, c.output);
    EXPECT_EQ(platform::StandardOutputIsTerminal(), c.terminal) << c.name;
  }
  SetStdHandle(STD_OUTPUT_HANDLE, kept);
  for (const Case& c : cases) {
    if (c.output != nullptr) CloseHandle(c.output);
  }
  CloseHandle(pipeIn);
}

}  // namespace
