/*
 * Replaces a file through a flushed temporary file and a rename, renames without overwriting, and
 * holds a lock as an open descriptor. Failures that stop the work are thrown as std::system_error
 * with errno's code, while expected answers are returned: a name already taken gives false, a lock
 * held elsewhere gives none. A write or flock that a signal interrupts is tried again.
 */
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/code_page.h"
#include "platform/files.h"

namespace platform {

namespace {

[[noreturn]] void ThrowError(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

void WriteAll(int fd, std::string_view bytes, const std::string& name) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) ThrowError("cannot write " + name);
    // write may take only a part: of 10 bytes with 4 written, the last 6 go into the next round.
    bytes.remove_prefix(static_cast<size_t>(written));
  }
}

void SyncFolder(const std::filesystem::path& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) ThrowError("cannot open " + PathToUtf8(folder));
  const int synced = fsync(fd);
  close(fd);
  if (synced != 0) ThrowError("cannot flush " + PathToUtf8(folder));
}

}  // namespace

bool RenameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EEXIST) return false;
  // File systems that cannot rename so: a second link, which fails on an existing name.
  if (errno != EINVAL && errno != ENOSYS) ThrowError("cannot rename " + PathToUtf8(from));
  if (link(from.c_str(), to.c_str()) != 0) {
    if (errno == EEXIST) return false;
    ThrowError("cannot rename " + PathToUtf8(from));
  }
  // Until this succeeds the file has both names, and a failure leaves both in place.
  if (unlink(from.c_str()) != 0) ThrowError("cannot remove " + PathToUtf8(from));
  return true;
}

void ReplaceFileDurably(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::path temporary = path;
  temporary += ".new";
  int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) ThrowError("cannot create " + PathToUtf8(temporary));
  // A temporary file that cannot take the whole text is removed, not left behind.
  try {
    WriteAll(fd, bytes, PathToUtf8(temporary));
    // Flushed before the rename, or a crash could keep the new name without its content.
    if (fsync(fd) != 0) ThrowError("cannot flush " + PathToUtf8(temporary));
    const int closed = close(fd);
    // Cleared even when close failed, so that the handler below does not close the same number
    // twice.
    fd = -1;
    if (closed != 0) ThrowError("cannot write " + PathToUtf8(temporary));
    if (rename(temporary.c_str(), path.c_str()) != 0)
      ThrowError("cannot replace " + PathToUtf8(path));
  } catch (...) {
    if (fd >= 0) close(fd);
    unlink(temporary.c_str());
    throw;
  }
  // The rename is a change to the folder, which needs a flush of its own. A bare name such as
  // "a.txt" has an empty parent, hence ".". A failure here throws with the new content already in
  // place.
  SyncFolder(path.parent_path().empty() ? "." : path.parent_path());
}

std::optional<FileLock> FileLock::Take(const std::filesystem::path& path, bool wait) {
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) ThrowError("cannot open " + PathToUtf8(path));
  int locked = 0;
  while ((locked = flock(fd, wait ? LOCK_EX : LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (locked == 0) return FileLock(fd);
  // Kept because close may overwrite errno.
  const int reason = errno;
  close(fd);
  if (reason == EWOULDBLOCK) return std::nullopt;
  throw std::system_error(reason, std::generic_category(), "cannot lock " + PathToUtf8(path));
}

FileLock::~FileLock() {
  // Closing the descriptor gives up the lock; a moved-from object holds kNone and closes nothing.
  if (handle_ != kNone) close(static_cast<int>(handle_));
}

}  // namespace platform
