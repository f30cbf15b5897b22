// Files that must survive a crash, and locks that keep two processes apart.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace platform {

// Replaces the file at path with bytes in one step: a temporary file beside it,
// flushed to disk, renamed over path, and the folder flushed (on Windows, which
// flushes no folder, the rename written through), so that a crash leaves either
// the old or the new content. Throws std::system_error, with nothing left behind.
void ReplaceFileDurably(const std::filesystem::path& path, std::string_view bytes);

// Renames the file at from to to unless something is there already: false, with
// nothing renamed, when to exists. Throws std::system_error for other failures.
bool RenameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

// An exclusive lock on a file, held until the object goes (or the process ends).
class FileLock {
 public:
  // The lock on the file at path (created when missing). None when wait is false and
  // another process holds it. Throws std::system_error when the file cannot be opened.
  static std::optional<FileLock> Take(const std::filesystem::path& path, bool wait);

  FileLock(FileLock&& other) noexcept : handle_(other.handle_) { other.handle_ = kNone; }
  FileLock& operator=(FileLock&&) = delete;
  ~FileLock();

 private:
  static constexpr long long kNone = -1;
  explicit FileLock(long long handle) : handle_(handle) {}
  long long handle_;
};

}  // namespace platform
