#include "platform/named_mutex.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/runtime_dir.h"

namespace platform {

std::optional<NamedMutex> NamedMutex::tryAcquire(
    std::string_view name, std::error_code& ec,
    const std::optional<std::filesystem::path>& directory) {
  ec.clear();
  const auto dir = directory ? directory : userRuntimeDirectory();
  if (!dir) {
    ec = std::make_error_code(std::errc::permission_denied);
    return std::nullopt;
  }
  auto file = *dir / (safeFileName(name) + ".lock");
  // The file stays after use: removing it would let a second starter lock a new file while
  // a third still holds the old one.
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    ec = std::error_code(errno, std::generic_category());
    return std::nullopt;
  }
  ::close(fd);
  auto lock = FileLock::tryAcquire(file, LockMode::Exclusive, ec);
  if (!lock) return std::nullopt;
  return NamedMutex(std::move(file), std::move(*lock));
}

}  // namespace platform
