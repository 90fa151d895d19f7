/*
 * Writes report lines straight to a file descriptor, without a buffer of its own. The order is
 * open(), add() for each record, then close(); the destructor releases the descriptor but neither
 * flushes to disk nor reports an error.
 */
#include "shared/run/report_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "shared/run/protocol_format.h"

namespace runmodel {

ReportFile::ReportFile(std::filesystem::path file) : file_(std::move(file)) {}

ReportFile::~ReportFile() {
  if (fd_ >= 0) ::close(fd_);
}

// Keeps the first error only. It reads errno, so call it right after the failing call.
void ReportFile::fail(const char* what) {
  if (error_.empty())
    error_ = "the report " + file_.string() + " " + what + ": " + std::strerror(errno);
}

bool ReportFile::open() {
  fd_ = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) fail("cannot be written");
  return fd_ >= 0;
}

bool ReportFile::add(const RunRecord& record) {
  if (fd_ < 0 || failed()) return false;
  std::string line = reportLine(record);
  if (line.empty()) return true;
  line += '\n';
  std::string_view rest = line;
  while (!rest.empty()) {
    // One write may take only part of the line; the loop goes on with the rest.
    const ssize_t n = ::write(fd_, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A return of 0 sets no errno, so one is supplied for the message.
      if (n == 0) errno = EIO;
      fail("could not be written whole");
      return false;
    }
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool ReportFile::close() {
  if (fd_ < 0) return !failed();
  if (::fsync(fd_) != 0) fail("could not be written whole");
  if (::close(fd_) != 0) fail("could not be written whole");
  // Keeps the destructor and a second close() from closing the descriptor again.
  fd_ = -1;
  return !failed();
}

}  // namespace runmodel
