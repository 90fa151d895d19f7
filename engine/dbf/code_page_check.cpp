#include "engine/dbf/code_page_check.h"

#include "engine/dbf/dos_table.h"
#include "engine/dbf/field_codec.h"

namespace engine::dbf {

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
