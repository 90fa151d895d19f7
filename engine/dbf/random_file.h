// A file read and written at explicit offsets, the unit every DOS-format file is accessed by.
// Errors become engine errors that name the file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace engine::dbf {

class RandomFile {
 public:
  enum class Access { Read, ReadWrite, CreateNew };

  // Throws engine::Error 7008 naming the file when it cannot be opened.
  RandomFile(const std::filesystem::path& path, Access access);
  RandomFile(RandomFile&& other) noexcept;
  RandomFile& operator=(RandomFile&& other) noexcept;
  RandomFile(const RandomFile&) = delete;
  RandomFile& operator=(const RandomFile&) = delete;
  ~RandomFile();

  const std::filesystem::path& path() const { return path_; }
  bool writable() const { return access_ != Access::Read; }
  std::uint64_t size() const { return size_; }

  // Reads up to `n` bytes; returns how many were there (fewer only at the end of the file).
  std::size_t readAt(std::uint64_t offset, void* buffer, std::size_t n);
  void writeAt(std::uint64_t offset, const void* data, std::size_t n);
  void writeAt(std::uint64_t offset, const std::string& data) {
    writeAt(offset, data.data(), data.size());
  }
  // Hands written data to the operating system, so that other opens see it.
  void flush();

 private:
  void close() noexcept;
  void seek(std::uint64_t offset);

  std::filesystem::path path_;
  Access access_ = Access::Read;
  std::FILE* file_ = nullptr;
  std::uint64_t size_ = 0;
  std::uint64_t position_ = 0;  // where the next read or write of the stream happens
  bool lastWasWrite_ = false;
  bool unflushed_ = false;  // written to since the last flush that succeeded
};

}  // namespace engine::dbf
