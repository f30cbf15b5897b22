/*
 * Writes one shell script under two program names and reads back the files that its runs leave.
 * Test and script signal each other only through files: hold, and the endings .release and .ended.
 */
#include "support/fake_programs.h"

#include <algorithm>
#include <fstream>

namespace {

// The arguments are written to a .part file and then renamed, so Runs never reads half a list. The
// wait is 400 steps of 0.05 s.
constexpr const char* kScript = R"(#!/bin/sh
run="$(dirname "$0")/runs/$(date +%s%N)-$(basename "$0")-$$"
printf '%s\n' "$@" > "$run.part" && mv "$run.part" "$run"
if [ -e "$(dirname "$0")/hold" ]; then
  waited=0
  while [ -e "$run" ] && [ ! -e "$run.release" ] && [ $waited -lt 400 ]; do
    sleep 0.05; waited=$((waited + 1))
  done
fi
: > "$run.ended"
)";

}  // namespace

FakePrograms::FakePrograms() {
  std::filesystem::create_directory(folder_.Path() / "runs");
  for (const char* program : {"ffmpeg", "ffplay"}) {
    const auto file = folder_.Write(program, kScript);
    std::filesystem::permissions(file, std::filesystem::perms::owner_all);
  }
}

// The script looks for hold once, so removing it does not free runs already waiting.
void FakePrograms::Hold(bool held) const {
  if (held) {
    folder_.Write("hold", "");
  } else {
    std::filesystem::remove(folder_.Path() / "hold");
  }
}

std::vector<FakePrograms::Run> FakePrograms::Runs(const std::string& program) const {
  std::vector<Run> runs;
  for (const auto& entry : std::filesystem::directory_iterator(folder_.Path() / "runs")) {
    const std::string name = entry.path().filename().string();
    const size_t programAt = name.find('-') + 1;
    // In 17-ffplay-42 the program starts at 3; comparing with the dash included keeps out longer
    // names that begin alike.
    if (name.compare(programAt, program.size() + 1, program + "-") != 0) continue;
    if (name.find('.') != std::string::npos) continue;  // a part, release or end marker
    Run run{entry.path(), {}};
    std::ifstream file(entry.path());
    // An argument with a line break comes back as several, and a run without arguments as one
    // empty one.
    for (std::string line; std::getline(file, line);) run.arguments.push_back(line);
    runs.push_back(std::move(run));
  }
  // The names begin with the start time in nanoseconds, all of the same length.
  std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.file < b.file; });
  return runs;
}

void FakePrograms::Release(const Run& run) const {
  std::ofstream(run.file.string() + ".release").close();
}

bool FakePrograms::Ended(const Run& run) const {
  return std::filesystem::exists(run.file.string() + ".ended");
}
