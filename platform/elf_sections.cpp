/*
 * Finds a section of an ELF file by name and returns its bytes, for 32-bit and 64-bit files in
 * either byte order. The identification bytes select the layout, the file header locates the
 * section table, and the name table then gives each section its name. All reads go through
 * BinaryFile, so a damaged header ends in nullopt instead of an access outside the file.
 */
#include "platform/elf_sections.h"

#include <algorithm>

namespace platform {
namespace {

constexpr std::uint32_t kNoBits = 8;             // SHT_NOBITS: occupies no file space
constexpr std::uint32_t kExtendedIndex = 0xffff;  // SHN_XINDEX
constexpr std::uint64_t kMaxSection = 64u << 20;  // a sanity bound for what we read whole

struct Layout {
  bool is64;
  bool bigEndian;
};

// The fields needed here, widened so that both ELF classes share one type.
struct SectionHeader {
  std::uint32_t name;
  std::uint32_t type;
  std::uint64_t offset;
  std::uint64_t size;
  std::uint32_t link;
};

std::optional<Layout> elfLayout(const std::vector<std::uint8_t>& ident) {
  if (ident.size() < 16 || ident[0] != 0x7f || ident[1] != 'E' || ident[2] != 'L' ||
      ident[3] != 'F')
    return std::nullopt;
  // Byte 4 is the class (1 for 32-bit, 2 for 64-bit) and byte 5 the byte order (1 for
  // little-endian, 2 for big-endian); other values are refused.
  if ((ident[4] != 1 && ident[4] != 2) || (ident[5] != 1 && ident[5] != 2)) return std::nullopt;
  return Layout{ident[4] == 2, ident[5] == 2};
}

// Offset, size and link sit at different places in the two classes because 64-bit headers have
// wider fields.
SectionHeader decode(const std::vector<std::uint8_t>& h, Layout l) {
  if (l.is64)
    return {readU32(h, 0, l.bigEndian), readU32(h, 4, l.bigEndian), readU64(h, 0x18, l.bigEndian),
            readU64(h, 0x20, l.bigEndian), readU32(h, 0x28, l.bigEndian)};
  return {readU32(h, 0, l.bigEndian), readU32(h, 4, l.bigEndian), readU32(h, 0x10, l.bigEndian),
          readU32(h, 0x14, l.bigEndian), readU32(h, 0x18, l.bigEndian)};
}

std::optional<std::vector<std::uint8_t>> contentOf(BinaryFile& file, const SectionHeader& s) {
  // The size is checked before the read, so a corrupt header cannot cause a huge allocation.
  if (s.type == kNoBits || s.size > kMaxSection) return std::nullopt;
  return file.read(s.offset, s.size);
}

}  // namespace

bool looksLikeElfFile(BinaryFile& file) {
  const auto ident = file.read(0, 16);
  return ident && elfLayout(*ident);
}

std::optional<std::vector<std::uint8_t>> readElfSection(BinaryFile& file, std::string_view name) {
  const auto ident = file.read(0, 16);
  const auto layout = ident ? elfLayout(*ident) : std::nullopt;
  if (!layout) return std::nullopt;
  const bool be = layout->bigEndian;
  const auto h = file.read(0, layout->is64 ? 64 : 52);
  if (!h) return std::nullopt;

  const std::uint64_t tableAt = layout->is64 ? readU64(*h, 0x28, be) : readU32(*h, 0x20, be);
  const std::uint16_t entrySize = readU16(*h, layout->is64 ? 0x3A : 0x2E, be);
  std::uint64_t count = readU16(*h, layout->is64 ? 0x3C : 0x30, be);
  std::uint32_t namesIndex = readU16(*h, layout->is64 ? 0x3E : 0x32, be);
  // Larger entries are accepted, since entrySize is the stride through the table. Refusing smaller
  // ones also rules out a division by zero below.
  const std::size_t minEntry = layout->is64 ? 0x40 : 0x28;
  if (tableAt == 0 || entrySize < minEntry) return std::nullopt;

  auto sectionAt = [&](std::uint64_t index) -> std::optional<SectionHeader> {
    const auto bytes = file.read(tableAt + index * entrySize, entrySize);
    if (!bytes) return std::nullopt;
    return decode(*bytes, *layout);
  };
  // With very many sections the real count and name-table index live in section 0.
  if (count == 0 || namesIndex == kExtendedIndex) {
    const auto first = sectionAt(0);
    if (!first) return std::nullopt;
    if (count == 0) count = first->size;
    if (namesIndex == kExtendedIndex) namesIndex = first->link;
  }
  // Bounds the loop by what the file could hold: 6400 bytes with 64-byte entries allow at most 100
  // sections.
  if (count > file.size() / entrySize || namesIndex >= count) return std::nullopt;

  const auto namesHeader = sectionAt(namesIndex);
  if (!namesHeader) return std::nullopt;
  const auto names = contentOf(file, *namesHeader);
  if (!names) return std::nullopt;

  for (std::uint64_t i = 0; i < count; ++i) {
    const auto s = sectionAt(i);
    if (!s) return std::nullopt;
    // A name offset outside the table skips just this section, whereas an unreadable header ends
    // the search.
    if (s->name >= names->size()) continue;
    const auto begin = names->begin() + s->name;
    // The name runs to its zero byte or the end of the table and is compared whole, so ".text"
    // does not match ".text.hot". The first match decides, even if its content cannot be read.
    const auto end = std::find(begin, names->end(), std::uint8_t{0});
    if (std::string_view(reinterpret_cast<const char*>(&*begin),
                         static_cast<std::size_t>(end - begin)) == name)
      return contentOf(file, *s);
  }
  return std::nullopt;
}

}  // namespace platform
