// Where the segments of a recording wait for ffmpeg: a hidden folder beside the
// recording, named after the episode, so that a run that breaks off leaves what
// it fetched for the next one. A lock in it says which run works there; a run
// that cannot take it fetches into a folder of its own, which nobody resumes.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "catalogue/corner_search.h"
#include "platform/files.h"
#include "record/history.h"

namespace record {

class PartsFolder {
 public:
  // The folder for the episode in folder, its parts kept when they were fetched for
  // the same signature (PartsSignature) and removed otherwise. Throws
  // std::system_error when the folder cannot be made.
  static PartsFolder Open(const std::filesystem::path& folder, const catalogue::CornerKey& series,
                          const EpisodeKey& episode, const std::string& signature);

  PartsFolder(PartsFolder&& other) noexcept;
  PartsFolder& operator=(PartsFolder&&) = delete;
  ~PartsFolder();

  const std::filesystem::path& Path() const { return path_; }
  // Whether parts from an earlier run were kept.
  bool Resumed() const { return resumed_; }
  // Removes the folder with its parts, under its lock: the recording is kept, or
  // the folder was one of this run's own.
  void Remove();

 private:
  PartsFolder(std::filesystem::path path, platform::FileLock lock, bool own)
      : path_(std::move(path)), lock_(std::move(lock)), own_(own) {}

  std::filesystem::path path_;
  std::optional<platform::FileLock> lock_;
  bool own_;  // this run's own folder, removed when it goes
  bool resumed_ = false;
};

// Removes the parts folders in folder that no run holds and that nobody will
// resume: a run's own folder whose run has ended, and a folder whose episode
// isGone says is recorded or no longer listed.
void RemoveAbandonedParts(
    const std::filesystem::path& folder,
    const std::function<bool(const catalogue::CornerKey&, const EpisodeKey&)>& isGone);

}  // namespace record
