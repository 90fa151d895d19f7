/*
 * Finds a directory that belongs to this user alone, trying the environment's first and then one
 * under the temporary directory, and turns free text into names to use in it.
 */
#include "platform/runtime_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace platform {
namespace {

bool isPrivateDirectoryOfOurs(const std::filesystem::path& dir) {
  struct stat st {};
  // lstat does not follow links, so a symbolic link fails S_ISDIR whatever it points to.
  return ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
         (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

std::optional<std::filesystem::path> userRuntimeDirectory() {
  if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg) {
    const std::filesystem::path dir(xdg);
    if (dir.is_absolute() && isPrivateDirectoryOfOurs(dir)) return dir;
  }
  std::error_code ec;
  auto tmp = std::filesystem::temp_directory_path(ec);
  if (ec) tmp = "/tmp";
  const auto dir = tmp / ("brv-" + std::to_string(::getuid()));
  // EEXIST is the normal case after the first run.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  if (!isPrivateDirectoryOfOurs(dir)) return std::nullopt;
  return dir;
}

std::string safeFileName(std::string_view name) {
  std::string out;
  for (unsigned char c : name)
    out += (std::isalnum(c) && c < 0x80) || c == '.' || c == '-' || c == '_' ? static_cast<char>(c) : '_';
  // "a/b" has become "a_b" by now.
  if (out.empty() || out == "." || out == "..") out = "_" + out;
  return out;
}

}  // namespace platform
