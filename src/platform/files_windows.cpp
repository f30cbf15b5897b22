#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <system_error>

#include "platform/code_page.h"
#include "platform/files.h"

namespace platform {

namespace {

[[noreturn]] void ThrowError(DWORD error, const std::string& what) {
  throw std::system_error(static_cast<int>(error), std::system_category(), what);
}

[[noreturn]] void ThrowLastError(const std::string& what) { ThrowError(GetLastError(), what); }

void WriteAll(HANDLE file, std::string_view bytes, const std::string& name) {
  while (!bytes.empty()) {
    const DWORD piece = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1 << 30));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), piece, &written, nullptr))
      ThrowLastError("cannot write " + name);
    bytes.remove_prefix(written);
  }
}

HANDLE HandleOf(long long handle) {
  return reinterpret_cast<HANDLE>(static_cast<intptr_t>(handle));
}

}  // namespace

bool RenameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (MoveFileExW(from.c_str(), to.c_str(), 0)) return true;
  const DWORD error = GetLastError();
  if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) return false;
  ThrowError(error, "cannot rename " + PathToUtf8(from));
}

// Written through to the disk and flushed, then moved over path in one step that is
// itself written through: Windows has no folder to flush.
void ReplaceFileDurably(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::path temporary = path;
  temporary += ".new";
  const HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
  if (file == INVALID_HANDLE_VALUE) ThrowLastError("cannot create " + PathToUtf8(temporary));
  // A temporary file that cannot take the whole text is removed, not left behind.
  bool open = true;
  try {
    WriteAll(file, bytes, PathToUtf8(temporary));
    if (!FlushFileBuffers(file)) ThrowLastError("cannot flush " + PathToUtf8(temporary));
    open = false;
    if (!CloseHandle(file)) ThrowLastError("cannot write " + PathToUtf8(temporary));
    if (!MoveFileExW(temporary.c_str(), path.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      ThrowLastError("cannot replace " + PathToUtf8(path));
    }
  } catch (...) {
    if (open) CloseHandle(file);
    DeleteFileW(temporary.c_str());
    throw;
  }
}

// The whole file's range, locked on a handle of its own: Windows locks per handle,
// as flock does per open file.
std::optional<FileLock> FileLock::Take(const std::filesystem::path& path, bool wait) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) ThrowLastError("cannot open " + PathToUtf8(path));
  OVERLAPPED start{};
  const DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
  if (LockFileEx(file, flags, 0, MAXDWORD, MAXDWORD, &start)) {
    return FileLock(reinterpret_cast<intptr_t>(file));
  }
  const DWORD error = GetLastError();
  CloseHandle(file);
  if (error == ERROR_LOCK_VIOLATION) return std::nullopt;
  ThrowError(error, "cannot lock " + PathToUtf8(path));
}

// Unlocked before the handle closes: the system may take its time over the locks
// of a handle that closes with them held.
FileLock::~FileLock() {
  if (handle_ == kNone) return;
  OVERLAPPED start{};
  UnlockFileEx(HandleOf(handle_), 0, MAXDWORD, MAXDWORD, &start);
  CloseHandle(HandleOf(handle_));
}

}  // namespace platform
