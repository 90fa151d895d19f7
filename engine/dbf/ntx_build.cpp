/*
 * Builds a complete index in memory from every record of a table and then swaps it in for the file
 * on disk. Keys are computed and sorted first, the header and the sorted entries then become the
 * file content, and only the finished content reaches the disk.
 */
#include "engine/dbf/ntx_build.h"

#include <algorithm>

#include "engine/base/error.h"
#include "platform/atomic_file.h"

namespace engine::dbf {

std::vector<NtxEntry> sortedKeys(DosTable& table, const KeyExpression& expression, int keySize,
                                 int keyDecimals, KeyCollation collation) {
  struct Keyed {
    std::string sortKey;
    NtxEntry entry;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(table.recordCount());
  std::string raw;
  for (std::uint32_t r = 1; r <= table.recordCount(); ++r) {
    table.read(r, raw);
    std::string key = expression.keyOf(raw, keySize, keyDecimals);
    // Kept beside the stored key: the collation decides only the order, while the entry carries
    // the key's own bytes.
    std::string sortKey = collationSortKey(key, collation, table.codePage());
    keyed.push_back({std::move(sortKey), {std::move(key), r}});
  }
  // Records are visited in order, so a stable sort keeps equal keys in record order.
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const Keyed& a, const Keyed& b) { return a.sortKey < b.sortKey; });
  std::vector<NtxEntry> out;
  out.reserve(keyed.size());
  for (auto& k : keyed) out.push_back(std::move(k.entry));
  return out;
}

std::string buildIndex(DosTable& table, const KeyExpression& expression, KeyCollation collation) {
  const NtxHeader header = NtxHeader::forKey(expression.source(), expression.naturalSize(),
                                             expression.naturalDecimals());
  // Keys are cut to the size and decimals in the header, so that both describe the same layout.
  return NtxFile::build(header, sortedKeys(table, expression, header.keySize,
                                           header.keyDecimals, collation));
}

void writeIndex(const std::filesystem::path& ntxPath, DosTable& table,
                const KeyExpression& expression, KeyCollation collation) {
  // Built before the file is touched, so an error while reading or keying leaves the old index in
  // place.
  const std::string content = buildIndex(table, expression, collation);
  if (!platform::replaceFileContent(ntxPath, content))
    throw Error(code::DosFileWriteFailed, "index " + ntxPath.string() + " cannot be written",
                ntxPath.string());
}

}  // namespace engine::dbf
