/*
 * Reads ranges of a file and decodes integers from the bytes, refusing whatever lies outside the
 * data. BinaryFile takes the size once, when it opens, and read() checks each range against it;
 * the readU functions share one bounds-checked decoder.
 */
#include "platform/binary_file.h"

namespace platform {
namespace {

std::uint64_t readUnsigned(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t width,
                           bool bigEndian) {
  // Subtracting after the first test cannot wrap, as at + width could: 6 bytes with at 5 and width
  // 2 leave 1, so the result is 0.
  if (at > bytes.size() || bytes.size() - at < width) return 0;
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < width; ++i) {
    // Picks the most significant byte first: little-endian 34 12 is taken as 12, then 34, giving
    // 0x1234.
    const std::size_t index = bigEndian ? at + i : at + width - 1 - i;
    v = (v << 8) | bytes[index];
  }
  return v;
}

}  // namespace

BinaryFile::BinaryFile(const std::filesystem::path& path) : in_(path, std::ios::binary) {
  std::error_code ec;
  if (!in_ || !std::filesystem::is_regular_file(path, ec)) return;
  size_ = std::filesystem::file_size(path, ec);
  open_ = !ec;
}

std::optional<std::vector<std::uint8_t>> BinaryFile::read(std::uint64_t offset,
                                                          std::uint64_t length) {
  if (!open_ || offset > size_ || size_ - offset < length) return std::nullopt;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
  // Clears an end-of-file or fail state left by an earlier short read; seekg does nothing on a
  // failed stream.
  in_.clear();
  in_.seekg(static_cast<std::streamoff>(offset));
  in_.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(length));
  if (static_cast<std::uint64_t>(in_.gcount()) != length) return std::nullopt;
  return bytes;
}

std::uint16_t readU16(std::span<const std::uint8_t> bytes, std::size_t at, bool bigEndian) {
  return static_cast<std::uint16_t>(readUnsigned(bytes, at, 2, bigEndian));
}
std::uint32_t readU32(std::span<const std::uint8_t> bytes, std::size_t at, bool bigEndian) {
  return static_cast<std::uint32_t>(readUnsigned(bytes, at, 4, bigEndian));
}
std::uint64_t readU64(std::span<const std::uint8_t> bytes, std::size_t at, bool bigEndian) {
  return readUnsigned(bytes, at, 8, bigEndian);
}

}  // namespace platform
