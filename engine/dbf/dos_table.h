// A dBASE table with its memo file: records as raw bytes and as decoded values, and the
// writes that keep .dbf and .dbt consistent. Indexes are not its business (see free_table.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/value.h"
#include "engine/dbf/dbf_file.h"
#include "engine/dbf/dbt_file.h"
#include "platform/codepage.h"

namespace engine::dbf {

class DosTable {
 public:
  // Opens `dbfPath` (an existing file) and, when it has memo fields, the .dbt beside it.
  DosTable(const std::filesystem::path& dbfPath, bool writable, platform::CodePage fallback);

  const std::filesystem::path& path() const { return dbf_.path(); }
  std::string baseName() const { return path().stem().string(); }
  const std::vector<DbfField>& fields() const { return dbf_.fields(); }
  int fieldIndex(std::string_view name) const;  // without regard to case; -1 when missing
  std::uint32_t recordCount() const { return dbf_.recordCount(); }
  platform::CodePage codePage() const { return dbf_.codePage(); }
  DbfFile& file() { return dbf_; }

  // Reads record `recno` into `raw` (deletion flag first).
  void read(std::uint32_t recno, std::string& raw) { dbf_.readRecord(recno, raw); }
  static bool isDeleted(const std::string& raw) { return !raw.empty() && raw[0] == '*'; }
  // The field's stored bytes, fixed width, as they are.
  static std::string_view rawField(const std::string& raw, const DbfField& f) {
    return std::string_view(raw).substr(f.offset, f.length);
  }
  // The decoded value of field `i` of a record read by read(); memo text is fetched from the
  // .dbt. Throws DosTableDamaged / DosMemoDamaged naming file, record and field.
  Value value(const std::string& raw, int i, std::uint32_t recno);

  // Stores `values` (one per field; Value{} = blank) as a new record, memos included.
  // Throws before anything is written when a value does not fit.
  std::uint32_t append(const std::vector<Value>& values);
  // Appends many records with one header update; for bulk writers.
  void appendMany(const std::vector<std::vector<Value>>& rows);
  // Replaces the fields of record `recno` whose `changed` flag is set.
  void update(std::uint32_t recno, const std::vector<Value>& values,
              const std::vector<bool>& changed);
  void setDeleted(std::uint32_t recno, bool deleted);
  void flush();

  // Creates table and memo file (when there are memo fields); fails when the .dbf exists.
  static void create(const std::filesystem::path& dbfPath, const std::vector<DbfField>& fields,
                     platform::CodePage cp);
  static std::filesystem::path memoPathOf(const std::filesystem::path& dbfPath);

 private:
  // Encodes field `i` into `raw`; a memo is written to the .dbt here, so callers encode every
  // non-memo field first and memos last.
  void encodeInto(std::string& raw, int i, const Value& v, bool writeMemo);
  std::string encodeRecord(const std::vector<Value>& values, std::uint32_t recno);
  [[noreturn]] void fieldError(const std::exception& e, int code, int i, std::uint32_t recno);

  DbfFile dbf_;
  std::unique_ptr<DbtFile> dbt_;
};

}  // namespace engine::dbf
