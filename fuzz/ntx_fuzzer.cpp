// The .ntx reader and check. Input: the .ntx bytes, optionally followed by the separator and
// the .dbf of the table it indexes. The tree is walked; with a table, its key expression is
// compiled and the index checked against the records the way opening a free table does, and
// an index found sound is then navigated both ways and searched. Any failure must be an
// NtxDamage or an engine error.
#include <string>

#include "engine/base/error.h"
#include "engine/dbf/dos_table.h"
#include "engine/dbf/key_expression.h"
#include "engine/dbf/ntx_check.h"
#include "engine/dbf/ntx_file.h"
#include "fuzz/fuzz_files.h"

namespace {

constexpr int kMaxSteps = 100000;

void navigate(engine::dbf::NtxFile& index) {
  engine::dbf::NtxFile::Cursor c(index);
  int steps = 0;
  for (c.first(); c.valid() && steps < kMaxSteps; c.next(), ++steps) (void)c.recno();
  for (c.last(); c.valid() && steps < 2 * kMaxSteps; c.prior(), ++steps) (void)c.key();
  const std::string probe(index.header().keySize / 2, '5');
  if (c.seek(probe, [](std::string_view stored, std::string_view search) {
        return stored.substr(0, search.size()).compare(search);
      }))
    c.next();
}

void checkAgainstTable(const std::filesystem::path& ntx, const std::filesystem::path& dbf) {
  engine::dbf::DosTable table(dbf, false, platform::CodePage::Cp852);
  engine::dbf::NtxFile index(ntx);
  const engine::dbf::KeyExpression expression(index.header().expression, table.fields(),
                                              table.codePage());
  const auto verdict = engine::dbf::checkIndex(index, expression, table);
  (void)engine::dbf::rebuildCollationOf(ntx, expression.type(), table.codePage());
  if (!verdict.problem) navigate(index);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = fuzz::splitFiles(data, size);
  const auto dir = fuzz::scratchDirectory();
  const auto ntx = dir / "index.ntx";
  const auto dbf = dir / "table.dbf";
  fuzz::writeFile(ntx, parts[0]);
  (void)engine::dbf::NtxFile::recoverExpression(ntx);
  try {
    engine::dbf::NtxFile index(ntx);
    int entries = 0;
    index.walk([&](std::string_view, std::uint32_t) { ++entries; });
  } catch (const engine::dbf::NtxDamage&) {
    return 0;
  } catch (const engine::Error&) {
    return 0;
  }
  if (parts.size() < 2) return 0;
  fuzz::writeFile(dbf, parts[1]);
  try {
    checkAgainstTable(ntx, dbf);
  } catch (const engine::dbf::NtxDamage&) {
  } catch (const engine::Error&) {
  }
  return 0;
}
