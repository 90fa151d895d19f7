/*
 * Reads the text entries of an executable's version block into tables of key and value pairs.
 * Loading picks a parser by the file's format: a PE version resource is walked as a tree of
 * length-prefixed nodes, an ELF section as a flat run of texts. Both parsers give the same table
 * form, so lookups need not know the source. A missing result from a parser means no block, while
 * an empty list of tables still counts as loaded.
 */
#include "platform/version_block.h"

#include <algorithm>
#include <cctype>

#include "platform/binary_file.h"
#include "platform/elf_sections.h"
#include "platform/pe_resources.h"

namespace platform {
namespace {

constexpr std::string_view kElfBlockTag = "BRVVER1";

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           // The unsigned char parameters matter: tolower is undefined for negative values, which
           // bytes above 0x7F would be where char is signed.
           return std::tolower(x) == std::tolower(y);
         });
}

// The lead byte carries the top bits and each following byte six more. U+010D takes the second
// branch: 0x10D >> 6 is 4, giving C4, and the low six bits, 0x0D, give 8D.
void appendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// A NUL-terminated UTF-16LE text in [at, end) as UTF-8; `at` moves past the NUL. Unpaired
// surrogates become U+FFFD.
std::string utf16Text(std::span<const std::uint8_t> b, std::size_t& at, std::size_t end) {
  std::string out;
  while (at + 2 <= end) {
    std::uint32_t unit = readU16(b, at);
    at += 2;
    if (unit == 0) break;
    if (unit >= 0xD800 && unit <= 0xDBFF && at + 2 <= end) {
      const std::uint32_t low = readU16(b, at);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        at += 2;
        // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
      } else {
        // The second unit is not consumed, so an ordinary character after a lone high surrogate is
        // still decoded in the next pass.
        unit = 0xFFFD;
      }
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      unit = 0xFFFD;
    }
    appendUtf8(out, unit);
  }
  return out;
}

// Rounds up to a multiple of four: 38 becomes 40, and 40 stays 40.
std::size_t alignedTo4(std::size_t at) { return (at + 3) & ~std::size_t{3}; }

// One node of a VS_VERSIONINFO tree: length, value length, type, key, padding, value,
// padding, children. Offsets are from the start of the resource, which is 4-byte aligned.
struct Node {
  std::string key;
  std::size_t valueAt = 0;
  std::size_t childrenAt = 0;
  std::size_t end = 0;
};

// Refuses a length below the six header bytes or one reaching past `limit`. The value and children
// offsets are clamped to the node's end, so an oversized value length leaves an empty range of
// children. For the key VS_VERSION_INFO the text ends at 6 + 32 = 38, the value starts at 40 and,
// if it is 52 bytes long, the children start at 92.
std::optional<Node> nodeAt(std::span<const std::uint8_t> b, std::size_t at, std::size_t limit) {
  if (at + 6 > limit) return std::nullopt;
  const std::size_t length = readU16(b, at);
  const std::size_t valueLength = readU16(b, at + 2);
  const bool isText = readU16(b, at + 4) == 1;
  if (length < 6 || at + length > limit) return std::nullopt;
  Node n;
  n.end = at + length;
  std::size_t p = at + 6;
  n.key = utf16Text(b, p, n.end);
  n.valueAt = std::min(alignedTo4(p), n.end);
  // A text value's length counts UTF-16 units; its node has no children anyway.
  const std::size_t valueBytes = isText ? 2 * valueLength : valueLength;
  n.childrenAt = std::min(alignedTo4(n.valueAt + valueBytes), n.end);
  return n;
}

// An accepted node is at least six bytes long, so `at` moves forward on each pass and the loop
// ends. A child that does not fit its parent stops the walk, and the children visited before it
// are kept.
template <typename Visit>
void forEachChild(std::span<const std::uint8_t> b, const Node& parent, Visit visit) {
  std::size_t at = parent.childrenAt;
  while (at < parent.end) {
    const auto child = nodeAt(b, at, parent.end);
    if (!child) return;
    visit(*child);
    at = alignedTo4(child->end);
  }
}

// Nullopt when the bytes hold no version block; a block may hold no string table at all.
using Tables = std::vector<VersionBlock::StringTable>;

std::optional<Tables> parseVsVersionInfo(std::span<const std::uint8_t> b) {
  Tables tables;
  const auto root = nodeAt(b, 0, b.size());
  if (!root || root->key != "VS_VERSION_INFO") return std::nullopt;
  forEachChild(b, *root, [&](const Node& info) {
    if (info.key != "StringFileInfo") return;
    forEachChild(b, info, [&](const Node& table) {
      VersionBlock::StringTable t{table.key, {}};
      forEachChild(b, table, [&](const Node& entry) {
        std::size_t at = entry.valueAt;
        t.entries.emplace_back(entry.key, utf16Text(b, at, entry.end));
      });
      tables.push_back(std::move(t));
    });
  });
  return tables;
}

std::optional<Tables> parseElfBlock(std::span<const std::uint8_t> b) {
  std::vector<std::string> texts;
  std::size_t at = 0;
  while (at < b.size()) {
    const auto nul = std::find(b.begin() + static_cast<std::ptrdiff_t>(at), b.end(), 0);
    if (nul == b.end()) break;  // a text without its NUL: the block is cut short
    const auto next = static_cast<std::size_t>(nul - b.begin());
    texts.emplace_back(reinterpret_cast<const char*>(b.data()) + at, next - at);
    at = next + 1;
    if (texts.back().empty()) break;
  }
  Tables tables;
  if (texts.empty() || texts.front() != kElfBlockTag) return std::nullopt;
  // Index 0 is the tag, so triples start at 1, 4, 7 and so on. With two triples and the closing
  // empty text there are 8 texts: 1 and 4 are read, and 7 fails the bound. A last triple that was
  // cut short fails it too and is dropped.
  for (std::size_t i = 1; i + 2 < texts.size() && !texts[i].empty(); i += 3) {
    auto table = std::find_if(tables.begin(), tables.end(),
                              [&](const auto& t) { return t.id == texts[i]; });
    if (table == tables.end()) table = tables.insert(tables.end(), {texts[i], {}});
    table->entries.emplace_back(texts[i + 1], texts[i + 2]);
  }
  return tables;
}

}  // namespace

class VersionBlockParser {
 public:
  static VersionBlockStatus load(const std::filesystem::path& executable, VersionBlock& out) {
    // Cleared ahead of the checks, so a failed load does not leave the tables of an earlier file
    // behind.
    out.tables_.clear();
    std::error_code ec;
    if (!std::filesystem::exists(executable, ec) ||
        std::filesystem::is_directory(executable, ec))
      return VersionBlockStatus::FileMissing;
    BinaryFile file(executable);
    std::optional<Tables> tables;
    if (!file.isOpen()) {
      // unreadable: no block that we could see
    } else if (looksLikePeFile(file)) {
      if (const auto resource = readPeVersionResource(file)) tables = parseVsVersionInfo(*resource);
    } else if (looksLikeElfFile(file)) {
      if (const auto section = readElfSection(file, kElfVersionSection))
        tables = parseElfBlock(*section);
    }
    if (!tables) return VersionBlockStatus::NoVersionBlock;
    out.tables_ = std::move(*tables);
    return VersionBlockStatus::Loaded;
  }
};

VersionBlockStatus VersionBlock::load(const std::filesystem::path& executable,
                                      VersionBlock& out) {
  return VersionBlockParser::load(executable, out);
}

// The first match wins. When a table with the right id lacks the key, the search goes on to later
// tables whose id also matches.
std::optional<std::string> VersionBlock::value(std::string_view tableId,
                                               std::string_view key) const {
  for (const auto& table : tables_) {
    if (!equalsIgnoringCase(table.id, tableId)) continue;
    for (const auto& [k, v] : table.entries)
      if (equalsIgnoringCase(k, key)) return v;
  }
  return std::nullopt;
}

VersionStrings readVersionStrings(const std::filesystem::path& executable,
                                  std::string_view tableId,
                                  const std::vector<std::string_view>& keys) {
  VersionStrings result;
  // Sized before the load, so the early returns also give one empty value per key.
  result.values.assign(keys.size(), std::string());
  VersionBlock block;
  switch (VersionBlock::load(executable, block)) {
    case VersionBlockStatus::FileMissing:
      result.result = VersionStringsResult::FileMissing;
      return result;
    case VersionBlockStatus::NoVersionBlock:
      result.result = VersionStringsResult::NoVersionBlock;
      return result;
    case VersionBlockStatus::Loaded:
      break;
  }
  result.result = VersionStringsResult::AllFound;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (const auto v = block.value(tableId, keys[i]))
      result.values[i] = *v;
    else
      result.result = VersionStringsResult::SomeKeyMissing;
  }
  return result;
}

}  // namespace platform
