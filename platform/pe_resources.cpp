#include "platform/pe_resources.h"

namespace platform {
namespace {

constexpr std::uint32_t kResourceTypeVersion = 16;
constexpr std::uint32_t kHighBit = 0x80000000u;
constexpr std::size_t kCoffHeaderSize = 20;
constexpr std::size_t kSectionHeaderSize = 40;
constexpr std::uint64_t kMaxResourceSection = 64u << 20;  // a sanity bound, not a format limit

struct Section {
  std::uint32_t virtualAddress;
  std::uint32_t virtualSize;
  std::uint32_t rawSize;
  std::uint32_t rawOffset;
};

struct PeHeaders {
  std::vector<Section> sections;
  std::uint32_t resourceRva = 0;
  std::uint32_t resourceSize = 0;
};

std::optional<std::uint32_t> peHeaderOffset(BinaryFile& file) {
  const auto dos = file.read(0, 64);
  if (!dos || (*dos)[0] != 'M' || (*dos)[1] != 'Z') return std::nullopt;
  const std::uint32_t at = readU32(*dos, 0x3C);
  const auto sig = file.read(at, 4);
  if (!sig || (*sig)[0] != 'P' || (*sig)[1] != 'E' || (*sig)[2] != 0 || (*sig)[3] != 0)
    return std::nullopt;
  return at;
}

std::optional<PeHeaders> readHeaders(BinaryFile& file) {
  const auto pe = peHeaderOffset(file);
  if (!pe) return std::nullopt;
  const auto coff = file.read(*pe + 4, kCoffHeaderSize);
  if (!coff) return std::nullopt;
  const std::uint16_t sectionCount = readU16(*coff, 2);
  const std::uint16_t optionalSize = readU16(*coff, 16);
  const std::uint64_t optionalAt = *pe + 4 + kCoffHeaderSize;
  const auto optional = file.read(optionalAt, optionalSize);
  if (!optional || optionalSize < 2) return std::nullopt;

  // The data directories follow the fixed part, which is longer in the 64-bit form.
  std::size_t countAt, directoriesAt;
  switch (readU16(*optional, 0)) {
    case 0x10b: countAt = 92; directoriesAt = 96; break;    // PE32
    case 0x20b: countAt = 108; directoriesAt = 112; break;  // PE32+
    default: return std::nullopt;
  }
  PeHeaders headers;
  constexpr std::uint32_t kResourceDirectory = 2;
  if (readU32(*optional, countAt) > kResourceDirectory &&
      directoriesAt + 8 * (kResourceDirectory + 1) <= optional->size()) {
    headers.resourceRva = readU32(*optional, directoriesAt + 8 * kResourceDirectory);
    headers.resourceSize = readU32(*optional, directoriesAt + 8 * kResourceDirectory + 4);
  }
  const auto table = file.read(optionalAt + optionalSize,
                               std::uint64_t{sectionCount} * kSectionHeaderSize);
  if (!table) return std::nullopt;
  for (std::size_t i = 0; i < sectionCount; ++i) {
    const std::size_t at = i * kSectionHeaderSize;
    headers.sections.push_back(Section{readU32(*table, at + 12), readU32(*table, at + 8),
                                       readU32(*table, at + 16), readU32(*table, at + 20)});
  }
  return headers;
}

// The file offset of `length` bytes at virtual address `rva`, when the file holds them all.
std::optional<std::uint64_t> fileOffsetOf(const PeHeaders& headers, std::uint32_t rva,
                                          std::uint32_t length) {
  for (const auto& s : headers.sections) {
    if (rva < s.virtualAddress) continue;
    const std::uint64_t into = rva - s.virtualAddress;
    if (into + length <= s.rawSize) return std::uint64_t{s.rawOffset} + into;
  }
  return std::nullopt;
}

// The offset field of the first entry of a resource directory whose id is `id` (or of the
// first entry at all when `id` is nullopt). Named entries come before id entries.
std::optional<std::uint32_t> directoryEntry(const std::vector<std::uint8_t>& tree,
                                            std::uint32_t directoryAt,
                                            std::optional<std::uint32_t> id) {
  const std::uint32_t named = readU16(tree, directoryAt + 12);
  const std::uint32_t ids = readU16(tree, directoryAt + 14);
  for (std::uint32_t i = 0; i < named + ids; ++i) {
    const std::uint64_t at = std::uint64_t{directoryAt} + 16 + 8 * i;
    if (at + 8 > tree.size()) return std::nullopt;
    const std::uint32_t name = readU32(tree, at);
    if (id && ((name & kHighBit) || name != *id)) continue;
    return readU32(tree, at + 4);
  }
  return std::nullopt;
}

}  // namespace

bool looksLikePeFile(BinaryFile& file) { return peHeaderOffset(file).has_value(); }

std::optional<std::vector<std::uint8_t>> readPeVersionResource(BinaryFile& file) {
  const auto headers = readHeaders(file);
  if (!headers || headers->resourceRva == 0 || headers->resourceSize == 0 ||
      headers->resourceSize > kMaxResourceSection)
    return std::nullopt;
  const auto treeAt = fileOffsetOf(*headers, headers->resourceRva, headers->resourceSize);
  if (!treeAt) return std::nullopt;
  const auto tree = file.read(*treeAt, headers->resourceSize);
  if (!tree) return std::nullopt;

  // Three levels: type, name, language; each step must lead to a subdirectory until the
  // last, which leads to a data entry. Offsets are relative to the start of the tree.
  std::uint32_t at = 0;
  for (int level = 0; level < 3; ++level) {
    const auto entry = directoryEntry(
        *tree, at,
        level == 0 ? std::optional<std::uint32_t>(kResourceTypeVersion) : std::nullopt);
    if (!entry) return std::nullopt;
    const bool isDirectory = (*entry & kHighBit) != 0;
    if (isDirectory != (level < 2)) return std::nullopt;
    at = *entry & ~kHighBit;
    if (at >= tree->size()) return std::nullopt;
  }
  const std::uint32_t dataRva = readU32(*tree, at);
  const std::uint32_t dataSize = readU32(*tree, at + 4);
  if (at + 8 > tree->size() || dataSize == 0) return std::nullopt;
  const auto dataAt = fileOffsetOf(*headers, dataRva, dataSize);
  if (!dataAt) return std::nullopt;
  return file.read(*dataAt, dataSize);
}

}  // namespace platform
