#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace platform {
namespace {

bool writeAll(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t n = ::write(fd, content.data(), content.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    content.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool rewriteInPlace(const std::filesystem::path& file, std::string_view content) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = writeAll(fd, content) && ::fsync(fd) == 0;
  return ::close(fd) == 0 && ok;
}

}  // namespace

bool replaceFileContent(const std::filesystem::path& file, std::string_view content,
                        FileFlush flush) {
  std::error_code ec;
  std::filesystem::path target = file;
  if (std::filesystem::is_symlink(file, ec)) {
    target = std::filesystem::weakly_canonical(file, ec);
    if (ec) return false;
  }
  struct stat old {};
  const bool existed = ::stat(target.c_str(), &old) == 0;
  if (existed && !S_ISREG(old.st_mode)) return false;
  // A file its owner made read-only stays as it is, though renaming over it would work.
  if (existed && ::access(target.c_str(), W_OK) != 0) return false;

  const auto dir = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  std::string temp;
  int fd = -1;
  // Created with 0666 so that the kernel applies the umask, as for any new file.
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    // Appended piece by piece: GCC 12 takes `"." + std::string` for an overlapping copy
    // (-Wrestrict) in optimised builds.
    std::string name = ".";
    name += target.filename().string();
    name += '.';
    name += std::to_string(::getpid());
    name += '.';
    name += std::to_string(attempt);
    name += ".tmp";
    temp = (dir / name).string();
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    if (existed && (errno == EACCES || errno == EPERM || errno == EROFS))
      return rewriteInPlace(target, content);
    return false;
  }
  // A replaced file keeps its own permissions.
  if (existed && ::fchmod(fd, old.st_mode & 07777) != 0) {
    ::close(fd);
    ::unlink(temp.c_str());
    return false;
  }
  bool ok = writeAll(fd, content) && (flush == FileFlush::Later || ::fsync(fd) == 0);
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = ::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

bool flushFile(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  const int error = errno;
  ::close(fd);
  errno = error;
  return ok;
}

}  // namespace platform
