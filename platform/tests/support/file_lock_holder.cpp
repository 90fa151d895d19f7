#include "platform/tests/support/file_lock_holder.h"

#include <fcntl.h>
#include <sys/file.h>

#include <string>

namespace platform::testing {

ForkedHolder holdFileLock(const std::filesystem::path& file, int operation) {
  // The path is copied before the fork: the child only opens and locks (async-signal-safe).
  const std::string path = file.string();
  return ForkedHolder([&path, operation] {
    const int fd = ::open(path.c_str(), O_RDONLY);
    return fd >= 0 && ::flock(fd, operation) == 0;
  });
}

}  // namespace platform::testing
