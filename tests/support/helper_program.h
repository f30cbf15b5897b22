// The Linux programs that serve the tests (the catalogue service, the fault server),
// started from a test program and bound to its life, and the paths by which the two
// name the same files. The Windows tests run under Wine, which starts Linux programs
// and shows the Linux root as drive Z:.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class HelperProgram {
 public:
  // Starts the Linux program command[0] with the rest as its arguments. It ends when
  // this object goes or when the test program ends in any way, killed too. Throws
  // std::runtime_error when it cannot be started; one that cannot run ends at once.
  explicit HelperProgram(const std::vector<std::string>& command);
  // Ends the program (SIGTERM) and waits until it is gone.
  ~HelperProgram();
  HelperProgram(const HelperProgram&) = delete;
  HelperProgram& operator=(const HelperProgram&) = delete;

  // The next line of the program's standard output, without its end; none once the
  // program has ended without writing another whole line.
  std::optional<std::string> ReadLine();
  // The program's Linux process id.
  int Pid() const { return pid_; }

 private:
  // Up to size bytes of the program's output as they come; 0 at its end, below 0 on
  // an error.
  long long ReadOutput(char* bytes, size_t size);

  int pid_ = -1;
  std::string unread_;     // output read past the last line returned
  long long input_ = -1;   // the program's standard input and output: pipes on
  long long output_ = -1;  // Linux, one socket on Windows
};

// The path by which the Linux programs name a file or folder of this test program,
// whose folder exists (under Wine, a folder of C: lies in the Wine prefix).
std::string LinuxPath(const std::filesystem::path& path);
// The path by which this test program opens a file that a Linux path names.
std::filesystem::path LocalPath(const std::string& linuxPath);

// A symbolic link at link to a folder, which the Linux programs follow, removed when
// this goes. Wine makes none itself and shows one as the folder it points to, whose
// contents std::filesystem::remove_all would delete: remove the link first.
class FolderLink {
 public:
  FolderLink(const std::filesystem::path& folder, std::filesystem::path link);
  ~FolderLink();
  FolderLink(const FolderLink&) = delete;
  FolderLink& operator=(const FolderLink&) = delete;

  const std::filesystem::path& Path() const { return link_; }

 private:
  std::filesystem::path link_;
};
