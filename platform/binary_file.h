// Reading pieces of a file whose layout comes from the file itself, so that no offset or
// length read from it can reach outside it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <vector>

namespace platform {

class BinaryFile {
 public:
  explicit BinaryFile(const std::filesystem::path& path);

  bool isOpen() const { return open_; }
  std::uint64_t size() const { return size_; }

  // The `length` bytes at `offset`, or nullopt when they do not all lie inside the file.
  std::optional<std::vector<std::uint8_t>> read(std::uint64_t offset, std::uint64_t length);

 private:
  std::ifstream in_;
  bool open_ = false;
  std::uint64_t size_ = 0;
};

// Little- and big-endian integers at an offset of a byte span; 0 when out of range, so
// callers check ranges where a 0 would mislead.
std::uint16_t readU16(std::span<const std::uint8_t> bytes, std::size_t at, bool bigEndian = false);
std::uint32_t readU32(std::span<const std::uint8_t> bytes, std::size_t at, bool bigEndian = false);
std::uint64_t readU64(std::span<const std::uint8_t> bytes, std::size_t at, bool bigEndian = false);

}  // namespace platform
