// The key-expression parser and evaluator. Input: the expression text, optionally followed by
// the separator and a .dbf whose fields the expression may name and whose records it is
// evaluated on (without one, a small built-in record of every field type). Any failure must
// be an engine error.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/base/error.h"
#include "engine/dbf/dbf_file.h"
#include "engine/dbf/key_expression.h"
#include "fuzz/fuzz_files.h"

namespace {

constexpr std::uint32_t kMaxRecords = 16;

std::vector<engine::dbf::DbfField> builtInFields() {
  std::vector<engine::dbf::DbfField> fields = {
      {"KCIS", 'C', 5, 0, 1},  {"KNAZ", 'C', 30, 0, 6}, {"CEN", 'N', 10, 5, 36},
      {"JDAT", 'D', 8, 0, 46}, {"AKT", 'L', 1, 0, 54},  {"POZ", 'M', 10, 0, 55}};
  return fields;
}

void exercise(const std::string& source, const std::vector<engine::dbf::DbfField>& fields,
              const std::vector<std::string>& records) {
  const engine::dbf::KeyExpression expression(source, fields, platform::CodePage::Cp852);
  const int size = std::clamp(expression.naturalSize(), 1, 256);
  const int decimals = std::clamp(expression.naturalDecimals(), 0, 15);
  const std::vector<int> termFields = expression.termFields();
  for (const std::string& raw : records) {
    (void)expression.evaluate(raw);
    (void)expression.keyOf(raw, size, decimals);
    if (expression.type() == 'C')
      for (int t = 0; t <= expression.termCount(); ++t) (void)expression.leadingTerms(raw, t);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = fuzz::splitFiles(data, size);
  const std::string source(parts[0]);
  std::vector<engine::dbf::DbfField> fields = builtInFields();
  std::vector<std::string> records = {std::string(65, ' '),
                                      " 00502Ryža guľatozrnná extra kval  5.2000020190131T         1"};
  records[1].resize(65, ' ');
  if (parts.size() > 1) {
    const auto dbf = fuzz::scratchDirectory() / "table.dbf";
    fuzz::writeFile(dbf, parts[1]);
    try {
      engine::dbf::DbfFile file(dbf, false, platform::CodePage::Cp852);
      fields = file.fields();
      records = {file.blankRecord()};
      std::string raw;
      for (std::uint32_t r = 1; r <= std::min(file.recordCount(), kMaxRecords); ++r) {
        file.readRecord(r, raw);
        records.push_back(raw);
      }
    } catch (const engine::Error&) {
      return 0;
    }
  }
  try {
    exercise(source, fields, records);
  } catch (const engine::Error&) {
  }
  return 0;
}
