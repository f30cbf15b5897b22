// Files that must survive a crash, and the lock that keeps two recorder runs apart,
// against Windows' own files and a second process (lock_taker).
// clang-format off
#include <windows.h>
// clang-format on

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "platform/files.h"
#include "support/case_name.h"
#include "windows/windows_support.h"

namespace {

namespace fs = std::filesystem;

// In milliseconds, so one minute: the longest a test waits for a helper process to end.
constexpr unsigned long kPatience = 60'000;

// Another program that has the file open without letting it be replaced, as a
// reader that shares no delete access does.
class ReaderHolding {
 public:
  // OPEN_EXISTING creates nothing, so a case with held set needs a before content as well.
  explicit ReaderHolding(const fs::path& file)
      : handle_(CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                            nullptr)) {}
  ~ReaderHolding() { CloseHandle(handle_); }
  // A copy would close the same handle a second time.
  ReaderHolding(const ReaderHolding&) = delete;
  ReaderHolding& operator=(const ReaderHolding&) = delete;

 private:
  HANDLE handle_;
};

// The optional contents keep "no file" apart from "an empty file": the case "emptied" expects an
// empty text, the case "folder_missing" expects none.
struct ReplaceCase {
  std::string name;
  std::optional<std::string> before;  // the file's content; none: no file
  bool held;                          // a reader holds the file
  bool folderMissing;
  std::string bytes;
  std::optional<std::string> after;  // none: still no file
  bool fails;
};

class ReplaceTest : public testing::TestWithParam<ReplaceCase> {};

// One body serves successes and failures: it sets the folder up as the case says, replaces the
// file, and then compares the outcome, the content and the absence of a temporary file. The last
// check holds for failed replacements too.
TEST_P(ReplaceTest, LeavesTheOldOrTheNewContentAndNothingBeside) {
  const ReplaceCase& c = GetParam();
  TempFolder temp;
  const fs::path folder = temp.Path() / (c.folderMissing ? L"missing" : L"履歴");
  if (!c.folderMissing) fs::create_directories(folder);
  const fs::path file = folder / L"history.jsonl";
  if (c.before) temp.Write(file, *c.before);
  // Optional, so that the hold starts only in the cases that ask for it and can end before the
  // checks.
  std::optional<ReaderHolding> reader;
  if (c.held) reader.emplace(file);

  bool failed = false;
  try {
    platform::ReplaceFileDurably(file, c.bytes);
  } catch (const std::system_error& error) {
    // Only a system_error counts as the expected failure, and it must carry a code and name the
    // file. Any other exception fails the test.
    failed = true;
    EXPECT_NE(error.code().value(), 0);
    EXPECT_NE(std::string(error.what()).find("history.jsonl"), std::string::npos) << error.what();
  }
  reader.reset();
  EXPECT_EQ(failed, c.fails);
  EXPECT_EQ(fs::exists(file) ? std::optional(ReadFile(file)) : std::nullopt, c.after);
  EXPECT_FALSE(fs::exists(folder / L"history.jsonl.new")) << "the temporary file was left";
}

// The line ends differ between cases, \n in one and \r\n in another, and must come back unchanged,
// so the bytes may not be translated as text.
INSTANTIATE_TEST_SUITE_P(
    Files, ReplaceTest,
    testing::Values(
        ReplaceCase{"new_file", std::nullopt, false, false, "{\"a\":1}\n", "{\"a\":1}\n", false},
        ReplaceCase{"replaced", "old\n", false, false, "新しい\r\n", "新しい\r\n", false},
        ReplaceCase{"emptied", "old\n", false, false, "", "", false},
        ReplaceCase{"held_by_a_reader", "old\n", true, false, "new\n", "old\n", true},
        ReplaceCase{"folder_missing", std::nullopt, false, true, "new\n", std::nullopt, true}),
    CaseName());

// The call has three outcomes: true for renamed, false for a taken target, and an exception for a
// real failure. So renamed and fails are never both set.
struct RenameCase {
  std::string name;
  bool sourceThere;
  bool targetThere;
  bool renamed;
  bool fails;
  std::optional<std::string> target;  // the target's content after; none: no target
};

class RenameTest : public testing::TestWithParam<RenameCase> {};

TEST_P(RenameTest, NeverReplacesATarget) {
  const RenameCase& c = GetParam();
  TempFolder temp;
  const fs::path from = temp.Path() / L".ジャズ.part.m4a";
  const fs::path to = temp.Path() / L"ジャズ.m4a";
  if (c.sourceThere) temp.Write(from, "recorded");
  if (c.targetThere) temp.Write(to, "kept");

  // Stays empty when the call throws, which keeps a failure apart from the answer false for a
  // taken target.
  std::optional<bool> renamed;
  try {
    renamed = platform::RenameWithoutReplacing(from, to);
  } catch (const std::system_error& error) {
    EXPECT_NE(error.code().value(), 0);
  }
  EXPECT_EQ(!renamed.has_value(), c.fails);
  EXPECT_EQ(renamed.value_or(false), c.renamed);
  // The source goes away only by a successful rename. With a taken target it must still be there,
  // so the recording is not lost.
  EXPECT_EQ(fs::exists(from), c.sourceThere && !c.renamed);
  EXPECT_EQ(fs::exists(to) ? std::optional(ReadFile(to)) : std::nullopt, c.target);
}

INSTANTIATE_TEST_SUITE_P(
    Files, RenameTest,
    testing::Values(RenameCase{"free_target", true, false, true, false, "recorded"},
                    RenameCase{"taken_target", true, true, false, false, "kept"},
                    RenameCase{"no_source", false, false, false, true, std::nullopt}),
    CaseName());

// lock_taker asks for the lock in a second process: its exit code.
std::optional<unsigned long> TakeInAnotherProcess(const fs::path& file, const char* how) {
  // The path is passed as UTF-8, so that a name such as 履歴.lock reaches the other process whole.
  // The word in how is "now" to give up at once or "wait" to wait for the lock.
  const HelperProcess taker(L"lock_taker", {Utf8(file.wstring()), how});
  return taker.Wait(kPatience);
}

TEST(FileLockTest, ASecondProcessGetsNoneWhileTheFirstHoldsIt) {
  TempFolder temp;
  const fs::path file = temp.Path() / L"履歴.lock";
  std::optional<platform::FileLock> lock = platform::FileLock::Take(file, false);
  ASSERT_TRUE(lock.has_value());
  // Exit code 1 means that the taker got no lock, 0 that it got one.
  EXPECT_EQ(TakeInAnotherProcess(file, "now"), 1u);
  lock.reset();
  EXPECT_EQ(TakeInAnotherProcess(file, "now"), 0u);
  EXPECT_TRUE(platform::FileLock::Take(file, false).has_value()) << "the taker's lock outlived it";
}

TEST(FileLockTest, AWaitingProcessGetsTheLockOnceTheFirstLetsGo) {
  TempFolder temp;
  const fs::path file = temp.Path() / L"history.lock";
  std::optional<platform::FileLock> lock = platform::FileLock::Take(file, true);
  ASSERT_TRUE(lock.has_value());
  const HelperProcess taker(L"lock_taker", {Utf8(file.wstring()), "wait"});
  // Checked first, so that no exit code in the next step can only mean a taker still running.
  ASSERT_TRUE(taker.Started());
  // Still waiting a while later (a taker that did not wait would have ended).
  EXPECT_EQ(taker.Wait(1000), std::nullopt);
  // Destroying the lock object is what releases the lock. The taker, already waiting, must then
  // end with 0.
  lock.reset();
  EXPECT_EQ(taker.Wait(kPatience), 0u);
}

TEST(FileLockTest, AFileThatCannotBeOpenedIsAnError) {
  TempFolder temp;
  // The lock's folder is not created for it. A file that cannot be opened throws, unlike a lock
  // held elsewhere, which gives an empty result.
  EXPECT_THROW(platform::FileLock::Take(temp.Path() / L"missing" / L"history.lock", false),
               std::system_error);
}

}  // namespace
