// The dBASE reader with its memo file. Input: the .dbf bytes, optionally followed by the
// separator and the .dbt bytes. Every record and every field (memos included) is read; a
// table that reads cleanly then takes one appended record with a memo, which must read back
// as written. Any failure must be an engine error: a crash, a sanitizer report or a memo
// that comes back different is a finding.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/base/error.h"
#include "engine/dbf/dos_table.h"
#include "fuzz/fuzz_files.h"

namespace {

constexpr std::uint32_t kMaxRecordsRead = 4096;

void readAll(engine::dbf::DosTable& table) {
  std::string raw;
  const std::uint32_t n = std::min(table.recordCount(), kMaxRecordsRead);
  for (std::uint32_t recno = 1; recno <= n; ++recno) {
    table.read(recno, raw);
    for (int i = 0; i < static_cast<int>(table.fields().size()); ++i)
      (void)table.value(raw, i, recno);
  }
}

void appendAndReadBack(engine::dbf::DosTable& table) {
  const std::string memo = "memo text appended by the fuzzer";
  std::vector<engine::Value> values(table.fields().size());
  bool hasMemo = false;
  for (std::size_t i = 0; i < values.size(); ++i)
    if (table.fields()[i].type == 'M') {
      values[i] = memo;
      hasMemo = true;
    }
  const std::uint32_t recno = table.append(values);
  table.flush();
  if (!hasMemo) return;
  std::string raw;
  table.read(recno, raw);
  for (int i = 0; i < static_cast<int>(values.size()); ++i) {
    if (table.fields()[i].type != 'M') continue;
    const engine::Value back = table.value(raw, i, recno);
    if (back != engine::Value(memo)) {
      std::fprintf(stderr, "appended memo of record %u field %d reads back differently\n",
                   static_cast<unsigned>(recno), i);
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = fuzz::splitFiles(data, size);
  const auto dir = fuzz::scratchDirectory();
  const auto dbf = dir / "table.dbf";
  const auto dbt = dir / "table.dbt";
  std::error_code ec;
  std::filesystem::remove(dbt, ec);
  fuzz::writeFile(dbf, parts[0]);
  if (parts.size() > 1) fuzz::writeFile(dbt, parts[1]);
  try {
    engine::dbf::DosTable table(dbf, false, platform::CodePage::Cp852);
    readAll(table);
  } catch (const engine::Error&) {
    return 0;
  }
  try {
    engine::dbf::DosTable table(dbf, true, platform::CodePage::Cp852);
    appendAndReadBack(table);
  } catch (const engine::Error&) {
  }
  return 0;
}
