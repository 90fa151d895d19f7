#include "engine/dbf/random_file.h"

#include <utility>

#include "engine/base/error.h"

namespace engine::dbf {

RandomFile::RandomFile(const std::filesystem::path& path, Access access)
    : path_(path), access_(access) {
  const char* mode = access == Access::Read ? "rb" : access == Access::ReadWrite ? "r+b" : "w+xb";
  file_ = std::fopen(path.c_str(), mode);
  if (!file_)
    throw Error(code::FileCannotBeOpened, "file " + path.string() + " cannot be opened",
                path.string());
  if (std::fseek(file_, 0, SEEK_END) != 0) {
    close();
    throw Error(code::FileCannotBeOpened, "file " + path.string() + " cannot be read",
                path.string());
  }
  size_ = static_cast<std::uint64_t>(std::ftell(file_));
  position_ = size_;
}

RandomFile::RandomFile(RandomFile&& other) noexcept
    : path_(std::move(other.path_)),
      access_(other.access_),
      file_(std::exchange(other.file_, nullptr)),
      size_(other.size_),
      position_(other.position_),
      lastWasWrite_(other.lastWasWrite_),
      unflushed_(other.unflushed_) {}

RandomFile& RandomFile::operator=(RandomFile&& other) noexcept {
  if (this != &other) {
    close();
    path_ = std::move(other.path_);
    access_ = other.access_;
    file_ = std::exchange(other.file_, nullptr);
    size_ = other.size_;
    position_ = other.position_;
    lastWasWrite_ = other.lastWasWrite_;
    unflushed_ = other.unflushed_;
  }
  return *this;
}

RandomFile::~RandomFile() { close(); }

void RandomFile::close() noexcept {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

void RandomFile::seek(std::uint64_t offset) {
  // Skipping the seek when the stream is already there keeps sequential scans buffered.
  if (offset == position_) return;
  if (std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0)
    throw Error(code::FileCannotBeOpened, "cannot position in file " + path_.string(),
                path_.string());
  position_ = offset;
}

std::size_t RandomFile::readAt(std::uint64_t offset, void* buffer, std::size_t n) {
  if (lastWasWrite_) {
    if (std::fflush(file_) == 0) unflushed_ = false;
    lastWasWrite_ = false;
    // A stream must be repositioned between a write and a read.
    position_ = ~std::uint64_t{0};
  }
  seek(offset);
  const std::size_t got = std::fread(buffer, 1, n, file_);
  position_ += got;
  if (got < n) {
    std::clearerr(file_);
    position_ = ~std::uint64_t{0};
  }
  return got;
}

void RandomFile::writeAt(std::uint64_t offset, const void* data, std::size_t n) {
  if (!lastWasWrite_) position_ = ~std::uint64_t{0};
  seek(offset);
  lastWasWrite_ = true;
  unflushed_ = true;
  if (std::fwrite(data, 1, n, file_) != n)
    throw Error(code::DosFileWriteFailed, "writing file " + path_.string() + " failed",
                path_.string());
  position_ += n;
  if (position_ > size_) size_ = position_;
}

void RandomFile::flush() {
  // A file nothing was written to since the last flush has nothing to hand over (a DOS table
  // that is only read is flushed when it is closed, and that must not be able to fail).
  if (!file_ || !unflushed_) return;
  if (std::fflush(file_) != 0)
    throw Error(code::DosFileWriteFailed, "writing file " + path_.string() + " failed",
                path_.string());
  unflushed_ = false;
}

}  // namespace engine::dbf
