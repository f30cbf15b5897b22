// The start of the Linux programs that serve the tests, in the Linux tests and in the
// Windows tests under Wine: their output, their end, and the files both sides name.
#include "support/helper_program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "platform/code_page.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Whether the Linux process runs: one that has ended counts as gone while it waits
// for its parent to take its exit status.
bool Runs(int pid) {
  const std::string stat = ReadAll(LocalPath("/proc/" + std::to_string(pid) + "/stat"));
  const size_t nameEnd = stat.rfind(") ");
  return nameEnd != std::string::npos && stat.compare(nameEnd + 2, 1, "Z") != 0;
}

TEST(HelperProgramTest, ReadsEachLineThenNoneAtTheEnd) {
  HelperProgram program({"/bin/sh", "-c", "echo \"$$\"; echo; printf 'last'"});
  EXPECT_EQ(program.ReadLine(), std::to_string(program.Pid()));  // the program's own id
  EXPECT_EQ(program.ReadLine(), "");
  EXPECT_EQ(program.ReadLine(), std::nullopt);  // a line without its end is none
  EXPECT_EQ(program.ReadLine(), std::nullopt);
}

TEST(HelperProgramTest, AProgramThatCannotRunEndsAtOnce) {
  HelperProgram program({"/nonexistent/program"});
  EXPECT_EQ(program.ReadLine(), std::nullopt);
}

TEST(HelperProgramTest, GoingEndsTheProgramAndWaitsUntilItIsGone) {
  int pid = 0;
  {
    HelperProgram program({"/bin/sh", "-c", "echo started; exec sleep 1000"});
    ASSERT_EQ(program.ReadLine(), "started");
    pid = program.Pid();
    ASSERT_TRUE(Runs(pid));
  }
  EXPECT_FALSE(Runs(pid));
}

// A program that serves until its input ends (as fault_tls_server.py does) ends
// when the object goes.
TEST(HelperProgramTest, TheProgramsInputEndsWhenTheObjectGoes) {
  TempFolder folder;
  const fs::path ended = folder.Path() / "ended";
  {
    HelperProgram program(
        {"/bin/sh", "-c", "trap '' TERM; echo reading; cat; echo >\"$0\"", LinuxPath(ended)});
    ASSERT_EQ(program.ReadLine(), "reading");
  }
  EXPECT_TRUE(fs::exists(ended));
}

// The names that both sides must agree on: the test's own temporary folder, and a
// name beyond ASCII.
TEST(HelperProgramTest, TheProgramAndTheTestNameTheSameFiles) {
  TempFolder folder;
  for (const char* name : {"plain.txt", "ジャズ の 番組.txt"}) {
    SCOPED_TRACE(name);
    const fs::path written = folder.Write(platform::PathFromUtf8(name), "from the test\n");
    const fs::path copy = folder.Path() / "copy";
    HelperProgram program(
        {"/bin/sh", "-c", "cat \"$0\"; cp \"$0\" \"$1\"", LinuxPath(written), LinuxPath(copy)});
    EXPECT_EQ(program.ReadLine(), "from the test");
    EXPECT_EQ(program.ReadLine(), std::nullopt);
    EXPECT_EQ(ReadAll(copy), "from the test\n");
  }
}

TEST(FolderLinkTest, TheProgramsFollowTheLinkAndItsGoingLeavesTheFolder) {
  TempFolder target;
  TempFolder holder;
  target.Write("inside/file", "kept\n");
  {
    const FolderLink link(target.Path() / "inside", holder.Path() / "link");
    HelperProgram program({"/bin/cat", LinuxPath(link.Path() / "file")});
    EXPECT_EQ(program.ReadLine(), "kept");
  }
  EXPECT_EQ(ReadAll(target.Path() / "inside" / "file"), "kept\n");
  EXPECT_TRUE(fs::is_empty(holder.Path()));
}

}  // namespace
