/*
 * Picks the permission bits of a new file from its directory's set-group-ID bit, then creates the
 * file exclusively and sets those bits again on the open descriptor.
 */
#include "engine/store/file_modes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/base/error.h"

namespace engine::store {

mode_t newFileMode(const std::filesystem::path& directory) {
  struct stat s {};
  // A bare file name has an empty parent path, on which stat fails, so the current directory is
  // asked instead.
  const std::filesystem::path dir = directory.empty() ? "." : directory;
  // When stat fails, the narrower 0600 applies.
  if (::stat(dir.c_str(), &s) == 0 && (s.st_mode & S_ISGID) != 0) return 0660;
  return 0600;
}

void createEmptyFile(const std::filesystem::path& file) {
  const mode_t mode = newFileMode(file.parent_path());
  const int fd =
      ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) {
    // Kept at once, since building the message may change errno.
    const int why = errno;
    if (why == EEXIST)
      throw Error(code::DictionaryExists, "file " + file.string() + " already exists",
                  file.string());
    throw Error(code::FileCannotBeOpened,
                "file " + file.string() + " cannot be created: " + std::strerror(why),
                file.string());
  }
  // The umask may have taken bits the mode asks for (the group's, in a shared directory).
  const bool ok = ::fchmod(fd, mode) == 0;
  ::close(fd);
  if (!ok)
    throw Error(code::FileCannotBeOpened, "file " + file.string() + " cannot be given mode " +
                                              (mode == 0600 ? "0600" : "0660"),
                file.string());
}

}  // namespace engine::store
