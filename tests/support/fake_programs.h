#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/poll_until.h"
#include "support/temp_folder.h"

// Fake ffmpeg and ffplay: shell scripts in a folder of their own. Each run writes its
// arguments, one per line, to a run file, then, while the folder is held, waits for
// its release (at most 20 seconds, or until the folder is removed), and as its last
// act writes an end marker.
class FakePrograms {
 public:
  struct Run {
    std::filesystem::path file;
    std::vector<std::string> arguments;
  };

  FakePrograms();

  std::string Folder() const { return folder_.Path().string(); }
  std::string Path(const std::string& program) const { return Folder() + "/" + program; }
  // While held, runs that start wait for their release.
  void Hold(bool held) const;
  // The runs of program so far, oldest first.
  std::vector<Run> Runs(const std::string& program) const;
  void Release(const Run& run) const;
  bool Ended(const Run& run) const;

 private:
  TempFolder folder_;
};
