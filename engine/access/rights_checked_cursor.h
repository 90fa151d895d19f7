// A dictionary table opened through a table component (TAdsTable) by a user whose rights are
// checked. The cursor reads and writes through the engine's own statements, which SQLite's
// authorizer lets pass, so the rights that SQL would need are checked here, with the same
// errors (RightMissing) and messages as SQL:
//   - opening needs the right to read every field of the table;
//   - append needs Insert, remove needs Delete;
//   - changing a field of an existing record needs Update on that field.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/access/authorizer.h"
#include "engine/base/cursor.h"

namespace engine::access {

// Refuses (RightMissing) a user who may not read every field of `table`.
void requireCursorRead(Authorizer& authorizer, const Cursor& table);

class RightsCheckedCursor : public Cursor {
 public:
  // `authorizer` must outlive the cursor; the read right is checked by the caller.
  RightsCheckedCursor(std::unique_ptr<Cursor> table, Authorizer& authorizer);

  const std::string& tableName() const override { return table_->tableName(); }
  const std::vector<FieldDef>& fields() const override { return table_->fields(); }
  OpenMode openMode() const override { return table_->openMode(); }
  void first() override { table_->first(); }
  void last() override { table_->last(); }
  void next() override { table_->next(); }
  void prior() override { table_->prior(); }
  bool eof() const override { return table_->eof(); }
  bool bof() const override { return table_->bof(); }
  std::int64_t recordCount() override { return table_->recordCount(); }
  Value value(int field) const override { return table_->value(field); }
  void setValue(int field, const Value& v) override;
  void adoptValue(int field, Value&& v) override;
  RecordState state() const override { return table_->state(); }
  void append() override;
  void edit() override { table_->edit(); }
  void post() override { table_->post(); }
  void cancel() override { table_->cancel(); }
  void remove() override;
  std::vector<IndexDef> indexes() const override { return table_->indexes(); }
  std::string indexName() const override { return table_->indexName(); }
  void setIndex(const std::string& tag) override { table_->setIndex(tag); }
  std::vector<int> indexFields() const override { return table_->indexFields(); }
  bool isIndexUnique() const override { return table_->isIndexUnique(); }
  bool findKey(const std::vector<Value>& key) override { return table_->findKey(key); }
  void reindex() override { table_->reindex(); }
  void close() override { table_->close(); }

 private:
  void requireSetRight(int field) const;

  std::unique_ptr<Cursor> table_;
  Authorizer& authorizer_;
};

}  // namespace engine::access
