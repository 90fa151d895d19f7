/*
 * Joins a .dbf and its optional .dbt into one table: reading decodes a raw record field by field,
 * writing encodes values into a raw record, and a memo field holds only a block number into the
 * .dbt. Writes that take values run two passes, the first only checking and the second also
 * storing memos. The .dbt is then flushed before the record goes to the .dbf, so a record is not
 * written ahead of the memo it points at. Field numbers are positions in fields().
 */
#include "engine/dbf/dos_table.h"

#include "engine/base/error.h"
#include "engine/dbf/field_codec.h"
#include "engine/dbf/file_lookup.h"

namespace engine::dbf {

std::filesystem::path DosTable::memoPathOf(const std::filesystem::path& dbfPath) {
  const std::string ext = dbfPath.extension().string();
  // The first letter of the extension sets the case of a new name, so "K118CALE.DBF" gives
  // "K118CALE.DBT". It matters only when the lookup, which ignores case, finds no file.
  const bool upper = !ext.empty() && ext[1] >= 'A' && ext[1] <= 'Z';
  const std::string memoName = dbfPath.stem().string() + (upper ? ".DBT" : ".dbt");
  if (auto found = findFileNoCase(dbfPath.parent_path(), memoName)) return *found;
  return dbfPath.parent_path() / memoName;
}

DosTable::DosTable(const std::filesystem::path& dbfPath, bool writable,
                   platform::CodePage fallback)
    : dbf_(dbfPath, writable, fallback) {
  if (dbf_.hasMemoFields()) {
    const auto memoPath = memoPathOf(dbfPath);
    std::error_code ec;
    if (!std::filesystem::exists(memoPath, ec))
      throw Error(code::FileCannotBeOpened,
                  "memo file " + memoPath.string() + " of table " + dbfPath.string() +
                      " does not exist",
                  memoPath.string());
    // dbt_ stays null in a table without memo fields. value() and encodeInto() use it unchecked,
    // relying on a field of type M to mean that it was opened here.
    dbt_ = std::make_unique<DbtFile>(memoPath, writable);
  }
}

int DosTable::fieldIndex(std::string_view name) const {
  const auto& f = fields();
  for (std::size_t i = 0; i < f.size(); ++i)
    if (equalsNoCase(f[i].name, name)) return static_cast<int>(i);
  return -1;
}

void DosTable::fieldError(const std::exception& e, int errorCode, int i, std::uint32_t recno) {
  std::string message = "table " + path().string();
  // Record 0 means that the record has no number yet, as in append(), and is left out of the
  // message.
  if (recno) message += ", record " + std::to_string(recno);
  message += ", field " + fields()[i].name + ": " + e.what();
  throw Error(errorCode, message, path().string());
}

Value DosTable::value(const std::string& raw, int i, std::uint32_t recno) {
  const DbfField& f = fields()[i];
  const std::string_view bytes = rawField(raw, f);
  try {
    if (f.type != 'M') return decodeField(f, bytes, codePage());
    const auto block = memoBlock(bytes);
    if (!block) return std::string();
    return decodeMemo(dbt_->read(*block, recno), codePage());
  } catch (const FieldFormatError& e) {
    fieldError(e, code::DosTableDamaged, i, recno);
  }
}

void DosTable::encodeInto(std::string& raw, int i, const Value& v, bool writeMemo) {
  const DbfField& f = fields()[i];
  std::string bytes;
  if (f.type == 'M') {
    const std::string text = encodeMemo(v, codePage());
    // Returning only after the text is encoded lets the checking pass refuse a bad memo while
    // nothing has been added to the .dbt.
    if (!writeMemo) return;
    bytes = std::string(10, ' ');
    if (!text.empty()) {
      // The block number is right-aligned in ten characters, enough for the largest 32-bit value,
      // 4294967295; block 37 becomes eight blanks and "37". Empty text takes no block and leaves
      // the pointer blank.
      const std::string block = std::to_string(dbt_->append(text));
      bytes.replace(10 - block.size(), block.size(), block);
    }
  } else {
    bytes = encodeField(f, v, codePage());
  }
  raw.replace(f.offset, f.length, bytes);
}

std::string DosTable::encodeRecord(const std::vector<Value>& values, std::uint32_t recno) {
  std::string raw = dbf_.blankRecord();
  const int n = static_cast<int>(fields().size());
  // Two passes: every value is checked before the first memo goes to the .dbt.
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 0; i < n && i < static_cast<int>(values.size()); ++i) {
      try {
        encodeInto(raw, i, values[i], pass == 1);
      } catch (const Error& e) {
        fieldError(e, e.code(), i, recno);
      }
    }
  return raw;
}

std::uint32_t DosTable::append(const std::vector<Value>& values) {
  const std::string raw = encodeRecord(values, 0);
  if (dbt_) dbt_->flush();
  return dbf_.appendRecord(raw);
}

void DosTable::appendMany(const std::vector<std::vector<Value>>& rows) {
  std::string raws;
  raws.reserve(rows.size() * dbf_.recordLength());
  std::uint32_t recno = recordCount();
  // The numbers are those the rows will have once appended; they serve only the error messages.
  for (const auto& row : rows) raws += encodeRecord(row, ++recno);
  if (dbt_) dbt_->flush();
  if (!raws.empty()) dbf_.appendRecords(raws);
}

void DosTable::update(std::uint32_t recno, const std::vector<Value>& values,
                      const std::vector<bool>& changed) {
  std::string raw;
  read(recno, raw);
  const int n = static_cast<int>(fields().size());
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 0; i < n && i < static_cast<int>(values.size()); ++i) {
      // A flag missing from a short `changed` counts as not set. A memo field left unchanged keeps
      // its block, while a changed one gets a new block.
      if (i >= static_cast<int>(changed.size()) || !changed[i]) continue;
      try {
        encodeInto(raw, i, values[i], pass == 1);
      } catch (const Error& e) {
        fieldError(e, e.code(), i, recno);
      }
    }
  if (dbt_) dbt_->flush();
  dbf_.writeRecord(recno, raw);
}

void DosTable::setDeleted(std::uint32_t recno, bool deleted) {
  std::string raw;
  read(recno, raw);
  raw[0] = deleted ? '*' : ' ';
  dbf_.writeRecord(recno, raw);
}

void DosTable::flush() {
  if (dbt_) dbt_->flush();
  dbf_.flush();
}

void DosTable::create(const std::filesystem::path& dbfPath, const std::vector<DbfField>& fields,
                      platform::CodePage cp) {
  bool memo = false;
  for (const auto& f : fields) memo = memo || f.type == 'M';
  // The .dbf comes first because its creation fails when the table exists, and then the memo file
  // is not touched.
  DbfFile::create(dbfPath, fields, cp);
  if (memo) {
    const std::string ext = dbfPath.extension().string();
    const bool upper = !ext.empty() && ext.size() > 1 && ext[1] >= 'A' && ext[1] <= 'Z';
    DbtFile::create(dbfPath.parent_path() / (dbfPath.stem().string() + (upper ? ".DBT" : ".dbt")));
  }
}

}  // namespace engine::dbf
