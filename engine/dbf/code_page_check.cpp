#include "engine/dbf/code_page_check.h"

#include <algorithm>
#include <cstdlib>

#include "engine/dbf/dos_table.h"
#include "engine/dbf/field_codec.h"

namespace engine::dbf {

namespace {

constexpr std::uint32_t kRecordsPerRead = 256;
// A table of numbers and codes gives no verdict however far it is read: the text of its first
// this many bytes stands for it, so that opening a large table does not read it whole.
constexpr std::size_t kBytesToScore = 8u << 20;

}  // namespace

std::optional<platform::CodePage> slovakCodePageOfText(DbfFile& file) {
  platform::SlovakCodePageScore score;
  std::string records;
  const auto length = static_cast<std::size_t>(file.recordLength());
  for (std::uint32_t first = 1; first <= file.recordCount(); first += kRecordsPerRead) {
    const std::uint32_t count = std::min(kRecordsPerRead, file.recordCount() - first + 1);
    records.resize(count * length);
    file.readRecords(first, count, records.data());
    for (std::size_t at = 0; at < records.size(); at += length) {
      const std::string_view record(records.data() + at, length);
      for (const DbfField& f : file.fields())
        if (f.type == 'C') score.add(record.substr(f.offset, f.length));
    }
    if (std::labs(score.cp852() - score.kamenicky()) >= kClearCodePageEvidence) break;
    if (std::size_t{first - 1 + count} * length >= kBytesToScore) break;
  }
  return score.verdict();
}

platform::SlovakCodePageScore scoreTableText(const std::filesystem::path& dbfPath) {
  // The code page only decides how text is decoded, which the score does not use.
  DosTable table(dbfPath, false, platform::CodePage::Cp852);
  std::unique_ptr<DbtFile> memo;
  if (table.file().hasMemoFields()) memo = std::make_unique<DbtFile>(DosTable::memoPathOf(dbfPath), false);
  platform::SlovakCodePageScore score;
  std::string raw;
  for (std::uint32_t r = 1; r <= table.recordCount(); ++r) {
    table.read(r, raw);
    for (const DbfField& f : table.fields()) {
      const auto bytes = DosTable::rawField(raw, f);
      if (f.type == 'C') score.add(bytes);
      if (f.type == 'M' && memo) {
        if (const auto block = memoBlock(bytes)) score.add(memo->read(*block, r));
      }
    }
  }
  return score;
}

}  // namespace engine::dbf
