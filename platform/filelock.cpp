#include "platform/filelock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace platform {
namespace {

// Opens for writing when allowed, otherwise for reading: flock(2) does not care about the
// access mode, and a read-only file must still be lockable.
int openForLocking(const std::filesystem::path& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EISDIR)) {
    do {
      fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
  }
  return fd;
}

int flockRetrying(int fd, int operation) {
  int rc;
  do {
    rc = ::flock(fd, operation);
  } while (rc < 0 && errno == EINTR);
  return rc;
}

// An fcntl(2) record lock anywhere in the file held by another process. F_GETLK ignores the
// calling process's own record locks (SQLite's, for one), which is what "by another" means;
// open-file-description locks of any holder are reported as well.
bool hasForeignRecordLock(int fd) {
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = 0;
  probe.l_len = 0;  // to the end of the file, however it grows
  if (::fcntl(fd, F_GETLK, &probe) != 0) return false;
  return probe.l_type != F_UNLCK;
}

struct flock oneByte(short type, long long offset) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = static_cast<off_t>(offset);
  lock.l_len = 1;
  return lock;
}

}  // namespace

ByteLock tryLockByte(int fd, long long offset) {
  struct flock lock = oneByte(F_WRLCK, offset);
  int rc;
  do {
    rc = ::fcntl(fd, F_OFD_SETLK, &lock);
  } while (rc < 0 && errno == EINTR);
  if (rc == 0) return ByteLock::Taken;
  return errno == EAGAIN || errno == EACCES ? ByteLock::Busy : ByteLock::Unavailable;
}

void unlockByte(int fd, long long offset) {
  struct flock lock = oneByte(F_UNLCK, offset);
  ::fcntl(fd, F_OFD_SETLK, &lock);
}

std::optional<FileLock> FileLock::tryAcquire(const std::filesystem::path& path, LockMode mode,
                                             std::error_code& ec) {
  ec.clear();
  const int fd = openForLocking(path);
  if (fd < 0) {
    ec = std::error_code(errno, std::generic_category());
    return std::nullopt;
  }
  const int op = (mode == LockMode::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
  if (flockRetrying(fd, op) != 0) {
    const int err = errno;
    ::close(fd);
    ec = (err == EWOULDBLOCK) ? std::make_error_code(std::errc::resource_unavailable_try_again)
                              : std::error_code(err, std::generic_category());
    return std::nullopt;
  }
  return FileLock(fd, mode);
}

FileLock::FileLock(FileLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), mode_(other.mode_) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    mode_ = other.mode_;
  }
  return *this;
}

FileLock::~FileLock() {
  // Closing the last descriptor of the open file description releases the flock.
  if (fd_ >= 0) ::close(fd_);
}

bool isFileLockedByOther(const std::filesystem::path& path) {
  const int fd = openForLocking(path);
  if (fd < 0) return false;  // missing (or unreadable): nothing we can see holds it
  bool locked = false;
  if (flockRetrying(fd, LOCK_EX | LOCK_NB) != 0) {
    locked = (errno == EWOULDBLOCK);
  } else {
    flockRetrying(fd, LOCK_UN);
    locked = hasForeignRecordLock(fd);
  }
  ::close(fd);
  return locked;
}

}  // namespace platform
