#include "engine/access/rights_checked_cursor.h"

namespace engine::access {

void requireCursorRead(Authorizer& authorizer, const Cursor& table) {
  // Field by field, as SQL checks SELECT *, so that the refusal reads the same.
  for (const FieldDef& f : table.fields())
    authorizer.requireOnTable(SQLITE_READ, table.tableName(), f.name.c_str());
}

RightsCheckedCursor::RightsCheckedCursor(std::unique_ptr<Cursor> table, Authorizer& authorizer)
    : table_(std::move(table)), authorizer_(authorizer) {}

void RightsCheckedCursor::requireSetRight(int field) const {
  // A new record is covered by Insert; a field of an existing one needs Update on it.
  if (table_->state() == RecordState::Edit && field >= 0 &&
      static_cast<std::size_t>(field) < fields().size())
    authorizer_.requireOnTable(SQLITE_UPDATE, tableName(), fields()[field].name.c_str());
}

void RightsCheckedCursor::setValue(int field, const Value& v) {
  requireSetRight(field);
  table_->setValue(field, v);
}

void RightsCheckedCursor::adoptValue(int field, Value&& v) {
  requireSetRight(field);
  table_->adoptValue(field, std::move(v));
}

void RightsCheckedCursor::append() {
  authorizer_.requireOnTable(SQLITE_INSERT, tableName(), nullptr);
  table_->append();
}

void RightsCheckedCursor::remove() {
  authorizer_.requireOnTable(SQLITE_DELETE, tableName(), nullptr);
  table_->remove();
}

}  // namespace engine::access
