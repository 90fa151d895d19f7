// Advisory whole-file locks, the Linux form of opening a file with or without sharing.
//
// Locks are flock(2) locks on an open file description: they conflict between processes and
// also between two independent opens in one process, as sharing modes do on Windows. The
// engine holds a shared lock on every file it has open; an exclusive open takes an
// exclusive lock. SQLite's own fcntl(2) locks are a different kind and do not interfere.
#pragma once

#include <filesystem>
#include <optional>
#include <system_error>

namespace platform {

enum class LockMode { Shared, Exclusive };

// An open file with a lock on it; the lock ends when the object is destroyed.
class FileLock {
 public:
  // Opens `path` (which must exist) and takes the lock without waiting. Returns nullopt with
  // `ec` set when the file cannot be opened (ec = the errno) or another holder's lock
  // conflicts (ec = std::errc::resource_unavailable_try_again).
  static std::optional<FileLock> tryAcquire(const std::filesystem::path& path, LockMode mode,
                                            std::error_code& ec);

  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

  LockMode mode() const noexcept { return mode_; }
  int fd() const noexcept { return fd_; }

 private:
  FileLock(int fd, LockMode mode) : fd_(fd), mode_(mode) {}
  int fd_ = -1;
  LockMode mode_ = LockMode::Shared;
};

// An exclusive lock on one byte of an open file, owned by the open file description (fcntl
// OFD locks): two opens exclude each other even in one process, and closing some other
// descriptor of the file does not drop it. A byte far beyond any other lock on the file gives
// a mutex beside SQLite's own locks. `fd` must be open for writing.
enum class ByteLock { Taken, Busy, Unavailable };
ByteLock tryLockByte(int fd, long long offset);
void unlockByte(int fd, long long offset);

// True when some other holder (another process, or another open in this one) has the file
// locked in a way that excludes an exclusive open: a flock(2) lock of any mode, or an
// fcntl(2) record lock held by another process. False for a missing file.
bool isFileLockedByOther(const std::filesystem::path& path);

}  // namespace platform
