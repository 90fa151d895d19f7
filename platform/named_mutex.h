// A named mutex of the user: one holder at a time across all the user's processes.
//
// It is an exclusive lock on the file <runtime dir>/<name>.lock. The lock ends with its
// holder, also when the holder dies, so a crashed program never blocks the next start.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "platform/filelock.h"

namespace platform {

class NamedMutex {
 public:
  // Takes the mutex `name` without waiting. Nullopt when another holder has it
  // (ec = resource_unavailable_try_again) or it cannot be created (ec tells why).
  // `directory` replaces the user's runtime directory (for tests).
  static std::optional<NamedMutex> tryAcquire(
      std::string_view name, std::error_code& ec,
      const std::optional<std::filesystem::path>& directory = std::nullopt);

  const std::filesystem::path& lockFile() const { return lockFile_; }

 private:
  NamedMutex(std::filesystem::path file, FileLock lock)
      : lockFile_(std::move(file)), lock_(std::move(lock)) {}
  std::filesystem::path lockFile_;
  FileLock lock_;
};

}  // namespace platform
