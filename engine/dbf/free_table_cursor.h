// The free table behind the engine's cursor interface (engine/base/cursor.h): navigation in
// record or index order that passes over deleted records, the pending record of append and
// edit, FindKey on the current index. The .cpp also defines the entry points of
// free_tables.h.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/cursor.h"
#include "engine/dbf/free_table.h"

namespace engine::dbf {

class FreeTableCursor : public Cursor {
 public:
  FreeTableCursor(const std::filesystem::path& directory, const std::string& fileName,
                  const FreeTableOptions& options);
  ~FreeTableCursor() override;

  const std::string& tableName() const override { return name_; }
  const std::vector<FieldDef>& fields() const override { return fieldDefs_; }
  OpenMode openMode() const override;

  void first() override;
  void last() override;
  void next() override;
  void prior() override;
  bool eof() const override { return eof_; }
  bool bof() const override { return bof_; }
  std::int64_t recordCount() override;

  Value value(int field) const override;
  void setValue(int field, const Value& v) override;
  RecordState state() const override { return state_; }
  void append() override;
  void edit() override;
  void post() override;
  void cancel() override;
  void remove() override;

  std::vector<IndexDef> indexes() const override;
  std::string indexName() const override;
  void setIndex(const std::string& tag) override;
  std::vector<int> indexFields() const override;
  bool isIndexUnique() const override { return false; }
  bool findKey(const std::vector<Value>& key) override;
  void reindex() override;
  void close() override;

  // The record number of the current record (0 when there is none).
  std::uint32_t recno() const { return recno_; }
  std::optional<std::int64_t> ownRecordNumber() const override { return recno_; }
  bool readsOnItsOwn() const override { return true; }
  FreeTable& table() { return *table_; }

 private:
  FreeTable& open() const;
  void requireBrowse(const char* operation) const;
  // Moves in the current order from the current position; false when there is no further
  // (or earlier) live record, leaving the position as it was.
  bool step(bool forward);
  bool stepNatural(bool forward, std::uint32_t from);
  bool stepIndex(bool forward);
  // Puts the index cursor on the current record (after a change of order or a write).
  void syncIndexCursor();
  bool isLive(std::uint32_t recno);
  void load(std::uint32_t recno);

  std::unique_ptr<FreeTable> table_;
  std::string name_;
  std::vector<FieldDef> fieldDefs_;
  int index_ = -1;  // current order; -1 = record order
  std::unique_ptr<NtxFile::Cursor> indexCursor_;
  std::uint32_t recno_ = 0;
  std::string raw_;  // the current record as stored
  bool eof_ = true;
  bool bof_ = true;
  RecordState state_ = RecordState::Browse;
  std::vector<Value> pending_;
  std::vector<bool> changed_;
};

}  // namespace engine::dbf
