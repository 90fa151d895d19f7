/*
 * Joins the lines into one text and hands it over as a whole replacement of the log, then flushes
 * the directory. Reading goes line by line and also accepts a plain LF.
 */
#include "shared/run/log_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "platform/atomic_file.h"

namespace runmodel {

namespace {

// The rename is durable only once the directory that holds the new name is on disk too.
bool syncDirectoryOf(const std::filesystem::path& file) {
  // A bare file name has no parent path; its directory is the current one.
  const std::filesystem::path dir = file.has_parent_path() ? file.parent_path() : ".";
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0 || errno == EINVAL;  // some file systems cannot
  ::close(fd);
  return ok;
}

}  // namespace

bool writeLogLines(const std::filesystem::path& file, const std::vector<std::string>& lines,
                   std::string& error) {
  std::string content;
  for (const std::string& line : lines) {
    content += line;
    content += "\r\n";
  }
  // Cleared first, so that a failure that sets no errno is not reported with the cause of some
  // earlier call.
  errno = 0;
  if (!platform::replaceFileContent(file, content) || !syncDirectoryOf(file)) {
    // Saved before the message is built, since the string work may change errno.
    const int cause = errno;
    error = "the protocol file " + file.string() + " cannot be written";
    if (cause != 0) error += std::string(": ") + std::strerror(cause);
    return false;
  }
  error.clear();
  return true;
}

std::vector<std::string> readLogLines(const std::filesystem::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    // Binary mode may leave the CR of a CR LF in the line; getline removes only the LF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

}  // namespace runmodel
