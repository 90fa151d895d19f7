/*
 * Walks, searches and edits the records of one table through SQL on the dictionary's connection.
 * The record order is a list of row ids, read when a move needs a position and marked stale by
 * post() and by a new pass from first(); the current record's values are a separate copy with its
 * own stale flag. Editing runs from append() or edit() through setValue() to post() or cancel(),
 * and moves, searches and deletes are refused in between. Records are written inside the
 * dictionary's writeInTurn(). After close() the cursor cannot be used again.
 */
#include "engine/store/dictionary_table.h"

#include "engine/base/error.h"
#include "engine/base/field_values.h"
#include "engine/base/sqlite_value.h"
#include "engine/base/text.h"
#include "engine/store/dictionary.h"
#include "engine/store/table_ddl.h"

namespace engine::store {

// Members are initialized in the order of their declaration, so def_ has to be declared before
// row_, which takes its size from it. The lock obtained by Dictionary::openTable() moves into the
// cursor.
DictionaryTable::DictionaryTable(Dictionary& dictionary, TableDef def, OpenMode mode,
                                 platform::FileLock lock)
    : dictionary_(&dictionary),
      db_(dictionary.db()),
      def_(std::move(def)),
      mode_(mode),
      lock_(std::move(lock)),
      row_(def_.fields.size()) {}

DictionaryTable::~DictionaryTable() = default;

void DictionaryTable::requireOpen() const {
  if (!open_) throw Error(code::TableNotOpen, "table " + def_.name + " is not open", def_.name);
}

// Moving or searching would replace the current record under the pending values, so these calls
// are refused until post() or cancel() has ended the edit.
void DictionaryTable::requireBrowse(const char* what) const {
  requireOpen();
  if (state_ != RecordState::Browse)
    throw Error(code::CursorState,
                std::string("cannot ") + what + " table " + def_.name +
                    " while a record is being edited; post or cancel it first",
                def_.name);
}

// Prepares each SQL text once and hands out the same statement afterwards, rewound. Because it is
// shared, a caller must finish with it before anything else asks for the same text, and the
// reference ends with close().
Statement& DictionaryTable::cached(const std::string& sql) {
  auto it = statements_.find(sql);
  if (it == statements_.end()) it = statements_.emplace(sql, Statement(db_, sql)).first;
  it->second.reset();
  return it->second;
}

// The row id comes last and breaks ties between equal keys, so the order is the same on each read.
// Keys A and B give ORDER BY A, B, rowid; without an index only rowid remains.
std::string DictionaryTable::orderBy() const {
  std::string out = " ORDER BY ";
  for (int f : keyFields_) out += quoteName(def_.fields[f].name) + ", ";
  return out + "rowid";
}

// Fills order_ with the row ids in cursor order and positions_ with the way back. For row ids 7,
// 3, 9, order_[1] is 3 and positions_ maps 3 to 1. Does nothing while the list is still current.
void DictionaryTable::loadOrder() {
  if (!orderStale_) return;
  order_.clear();
  positions_.clear();
  Statement& s = cached("SELECT rowid FROM " + quoteName(def_.name) + orderBy());
  while (s.step()) {
    positions_.emplace(s.columnInt(0), order_.size());
    order_.push_back(s.columnInt(0));
  }
  s.reset();
  orderStale_ = false;
}

// A row id that is not in the order gives order_.size(), one past the last valid position.
std::size_t DictionaryTable::positionOf(std::int64_t rowid) {
  loadOrder();
  auto it = positions_.find(rowid);
  return it == positions_.end() ? order_.size() : it->second;
}

// Copies one record into row_ and makes it the current row id. If the record no longer exists it
// returns false with row_ and rowid_ unchanged, and the caller has to decide where the cursor
// goes.
bool DictionaryTable::loadRow(std::int64_t rowid) {
  rowStale_ = false;
  // The column list follows def_.fields, so column i of the result belongs in row_[i]. The
  // statement is prepared on the first call and used again for later records.
  if (!selectRow_) {
    std::string sql = "SELECT ";
    for (std::size_t i = 0; i < def_.fields.size(); ++i)
      sql += (i ? ", " : "") + quoteName(def_.fields[i].name);
    sql += " FROM " + quoteName(def_.name) + " WHERE rowid = ?";
    selectRow_ = Statement(db_, sql);
  }
  Statement& s = selectRow_;
  s.reset();
  s.bind(1, Value{rowid});
  if (!s.step()) {
    s.reset();
    return false;
  }
  for (std::size_t i = 0; i < def_.fields.size(); ++i) row_[i] = s.column(static_cast<int>(i));
  s.reset();
  rowid_ = rowid;
  return true;
}

// Positions on order_[position], skipping records that others deleted meanwhile.
void DictionaryTable::moveTo(std::size_t position) {
  while (position < order_.size() && !loadRow(order_[position])) ++position;
  // When no record from the given position on could be loaded, position_ equals order_.size(),
  // eof_ is set and the row is blanked.
  position_ = position;
  onRecord_ = position < order_.size();
  eof_ = !onRecord_;
  bof_ = order_.empty();
  if (!onRecord_) std::fill(row_.begin(), row_.end(), Value{});
}

// Sets bof_ even when it stands on a record, so prior() right after it does nothing.
void DictionaryTable::first() {
  requireBrowse("move in");
  orderStale_ = true;  // a new pass sees the table as it is now
  // Only the first record is looked up: the whole order is read when the pass moves on, so
  // that opening a large table, or putting it on its first record after a rebuild, does not
  // read every record id.
  Statement& s = cached("SELECT rowid FROM " + quoteName(def_.name) + orderBy() + " LIMIT 1");
  const bool any = s.step();
  const std::int64_t rowid = any ? s.columnInt(0) : 0;
  s.reset();
  if (any && loadRow(rowid)) {
    position_ = 0;
    onRecord_ = true;
    eof_ = false;
  } else {
    // moveTo() works on order_, which the short way above has not read, so it must be loaded here.
    loadOrder();  // empty, or the record went before it could be read
    moveTo(0);
  }
  bof_ = true;
}

void DictionaryTable::last() {
  requireBrowse("move in");
  orderStale_ = true;
  loadOrder();
  eof_ = false;
  if (order_.empty()) {
    moveTo(0);
    return;
  }
  // Goes backwards over records that were deleted after the order was read, until one can be
  // loaded. If none is left, the cursor ends with no record.
  std::size_t p = order_.size();
  while (p > 0 && !loadRow(order_[p - 1])) --p;
  if (p == 0) {
    moveTo(order_.size());
    return;
  }
  position_ = p - 1;
  onRecord_ = true;
  eof_ = true;  // on the last record, as a data set is after Last
  bof_ = false;
}

void DictionaryTable::next() {
  requireBrowse("move in");
  if (eof_) return;
  // The position is looked up from the row id, since position_ may belong to an order that has
  // been read again or resorted since.
  std::size_t p = onRecord_ ? positionOf(rowid_) : position_;
  moveTo(p + 1 > order_.size() ? order_.size() : p + 1);
  bof_ = false;
  // moveTo() has blanked the row, so the last record must be loaded again. With three records and
  // the cursor on position 2, moveTo(3) finds nothing, the loop loads order_[2], and the cursor
  // stays there with eof_ set.
  if (!onRecord_) {
    // Stay on the last record, as a data set does when next() runs past the end.
    if (!order_.empty()) {
      std::size_t q = order_.size();
      while (q > 0 && !loadRow(order_[q - 1])) --q;
      if (q > 0) {
        position_ = q - 1;
        onRecord_ = true;
      }
    }
    eof_ = true;
  }
}

// Steps back to the nearest record that still exists. On the first record p is 0, so the loop does
// not run: the record stays current and bof_ is set.
void DictionaryTable::prior() {
  requireBrowse("move in");
  if (bof_) return;
  std::size_t p = onRecord_ ? positionOf(rowid_) : order_.size();
  while (p > 0) {
    --p;
    if (loadRow(order_[p])) {
      position_ = p;
      onRecord_ = true;
      eof_ = false;
      return;
    }
  }
  bof_ = true;
  eof_ = order_.empty();
}

std::int64_t DictionaryTable::recordCount() {
  requireOpen();
  Statement& s = cached("SELECT count(*) FROM " + quoteName(def_.name));
  s.step();
  std::int64_t n = s.columnInt(0);
  s.reset();
  return n;
}

// Does the read that post() put off. It is called from the const value(), hence the cast. If the
// record has been deleted since, the cursor is left without a record and the values become null.
void DictionaryTable::refreshRow() const {
  if (!rowStale_) return;
  rowStale_ = false;
  auto* self = const_cast<DictionaryTable*>(this);
  if (!self->loadRow(rowid_)) {
    self->onRecord_ = false;
    std::fill(self->row_.begin(), self->row_.end(), Value{});
  }
}

Value DictionaryTable::value(int field) const {
  requireOpen();
  refreshRow();
  if (field < 0 || static_cast<std::size_t>(field) >= def_.fields.size())
    throw Error(code::ObjectNotFound,
                "table " + def_.name + " has no field number " + std::to_string(field), def_.name);
  // During an edit the pending values are shown, so a field not yet assigned in an appended record
  // reads as null, even if a default will fill it at post(). Without a record every field reads as
  // null.
  if (state_ != RecordState::Browse) return pending_[field];
  return onRecord_ ? row_[field] : Value{};
}

void DictionaryTable::setValue(int field, const Value& v) { adoptValue(field, Value(v)); }

void DictionaryTable::adoptValue(int field, Value&& v) {
  requireOpen();
  if (state_ == RecordState::Browse)
    throw Error(code::CursorState,
                "table " + def_.name + " is not in edit or append state; call edit() or append()",
                def_.name);
  if (field < 0 || static_cast<std::size_t>(field) >= def_.fields.size())
    throw Error(code::ObjectNotFound,
                "table " + def_.name + " has no field number " + std::to_string(field), def_.name);
  // Refuse what does not fit at once, naming the field, as the store would at post().
  // Null is checked at post(), where a default may still fill the field.
  if (isNull(v))
    pending_[field] = std::move(v);
  else
    pending_[field] = normalizeForField(def_.name, def_.fields[field], std::move(v));
  // Marks the field as assigned even when the value is null, so a null set on purpose is written,
  // unlike a field that was left alone.
  assigned_[field] = true;
}

// Starts with nulls and no field assigned. cancel() empties pending_, so it has to be sized again
// here.
void DictionaryTable::append() {
  requireBrowse("append to");
  state_ = RecordState::Insert;
  std::fill(pending_.begin(), pending_.end(), Value{});
  pending_.resize(def_.fields.size());
  assigned_.assign(def_.fields.size(), false);
}

void DictionaryTable::edit() {
  requireBrowse("edit");
  refreshRow();
  if (!onRecord_)
    throw Error(code::CursorState, "table " + def_.name + " has no current record to edit",
                def_.name);
  state_ = RecordState::Edit;
  // The edit works on a copy, so cancel() can drop it and row_ still holds the record as it was
  // read.
  pending_ = row_;
  assigned_.assign(def_.fields.size(), false);
}

// Writes only the assigned fields, by INSERT or UPDATE according to the state. state_ changes only
// after the write, so if the write throws, the pending values are still there to be corrected and
// posted again, or cancelled.
void DictionaryTable::post() {
  requireOpen();
  if (state_ == RecordState::Browse)
    throw Error(code::CursorState, "table " + def_.name + " has no pending record to post",
                def_.name);
  std::int64_t rowid = rowid_;
  if (state_ == RecordState::Insert) {
    // Fields never assigned are left out, so that their defaults apply.
    if (!insert_ || insertMask_ != assigned_) {
      // The statement depends on which fields are assigned and is kept until that set changes, so
      // bulk appends prepare it once. With the first and third of fields A, B, C assigned it is
      // INSERT INTO the table (A, C) VALUES (?, ?).
      std::string cols, marks;
      for (std::size_t i = 0; i < def_.fields.size(); ++i) {
        if (!assigned_[i]) continue;
        cols += (cols.empty() ? "" : ", ") + quoteName(def_.fields[i].name);
        marks += marks.empty() ? "?" : ", ?";
      }
      insert_ = Statement(db_, cols.empty() ? "INSERT INTO " + quoteName(def_.name) +
                                                   " DEFAULT VALUES"
                                             : "INSERT INTO " + quoteName(def_.name) + " (" +
                                                   cols + ") VALUES (" + marks + ")");
      insertMask_ = assigned_;
    }
    // Every marker is bound again below: rewinding is enough, the old bindings need not be
    // cleared first.
    sqlite3_reset(insert_.get());
    int n = 0;
    // pending_ stays as it is until the insert has run: its text need not be copied.
    for (std::size_t i = 0; i < def_.fields.size(); ++i)
      if (assigned_[i]) insert_.bindBorrowed(++n, pending_[i]);
    dictionary_->writeInTurn([&] {
      insert_.run();
      // SQLite keeps the last row id per connection, so it is read inside the same turn, before
      // another insert on the connection can replace it.
      rowid = sqlite3_last_insert_rowid(db_);
    });
  } else if (std::find(assigned_.begin(), assigned_.end(), true) != assigned_.end()) {
    // An edit with no field assigned skips this branch: nothing is written and the cursor just
    // returns to Browse.
    std::vector<Value> values;
    for (std::size_t i = 0; i < def_.fields.size(); ++i)
      if (assigned_[i]) values.push_back(pending_[i]);
    std::string set;
    for (std::size_t i = 0; i < def_.fields.size(); ++i)
      if (assigned_[i]) set += (set.empty() ? "" : ", ") + quoteName(def_.fields[i].name) + " = ?";
    Statement& s = cached("UPDATE " + quoteName(def_.name) + " SET " + set + " WHERE rowid = ?");
    s.bindAll(values);
    // The row id is the last marker, after one for each assigned field: with two values it is
    // number 3.
    s.bind(static_cast<int>(values.size()) + 1, Value{rowid});
    dictionary_->writeInTurn([&] { s.run(); });
  }
  dictionary_->settleFiles();
  state_ = RecordState::Browse;
  // A new record, or a changed key, may belong somewhere else in the order.
  orderStale_ = true;
  // The written record is read back only when someone looks at it: bulk appends stay cheap.
  rowid_ = rowid;
  rowStale_ = true;
  onRecord_ = true;
  eof_ = bof_ = false;
}

void DictionaryTable::cancel() {
  requireOpen();
  state_ = RecordState::Browse;
  pending_.clear();
  assigned_.clear();
}

void DictionaryTable::remove() {
  requireBrowse("delete from");
  refreshRow();
  if (!onRecord_)
    throw Error(code::CursorState, "table " + def_.name + " has no current record to delete",
                def_.name);
  // The position is taken before the record goes, because afterwards a freshly read order would no
  // longer contain it.
  std::size_t p = positionOf(rowid_);
  Statement& s = cached("DELETE FROM " + quoteName(def_.name) + " WHERE rowid = ?");
  s.bind(1, Value{rowid_});
  dictionary_->writeInTurn([&] { s.run(); });
  if (p < order_.size()) {
    // The lists are corrected in memory instead of being read again. Each later record moves up
    // one place, so all of positions_ is rebuilt.
    order_.erase(order_.begin() + static_cast<std::ptrdiff_t>(p));
    positions_.clear();
    for (std::size_t i = 0; i < order_.size(); ++i) positions_.emplace(order_[i], i);
  }
  // The next record now has the deleted one's position: after removing 8 from 7, 8, 9 at position
  // 1, order_[1] is 9. If the last record was removed, the cursor goes to the new last one.
  moveTo(p);
  if (!onRecord_ && !order_.empty()) {
    last();
  }
}

std::string DictionaryTable::indexName() const {
  return index_ < 0 ? std::string() : def_.indexes[index_].tag;
}

// Sets the order by index tag, with or without brackets; an empty tag returns to row id order. An
// unknown tag throws before any member changes, so the old order stays in force.
void DictionaryTable::setIndex(const std::string& tagText) {
  requireBrowse("change the order of");
  std::string tag(trimBlanks(tagText));
  if (tag.size() >= 2 && tag.front() == '[' && tag.back() == ']') tag = tag.substr(1, tag.size() - 2);
  int found = -1;
  if (!tag.empty()) {
    for (std::size_t i = 0; i < def_.indexes.size(); ++i)
      if (equalsIgnoreCase(def_.indexes[i].tag, tag)) found = static_cast<int>(i);
    if (found < 0)
      throw Error(code::ObjectNotFound, "table " + def_.name + " has no index " + tag, def_.name);
  }
  index_ = found;
  keyFields_.clear();
  if (found >= 0)
    for (const std::string& name : splitKeyExpression(def_.indexes[found].expression))
      keyFields_.push_back(fieldIndex(name));
  orderStale_ = true;
  // The current record stays current under the new order; only its position is worked out again.
  if (onRecord_) {
    loadOrder();
    position_ = positionOf(rowid_);
  }
}

bool DictionaryTable::isIndexUnique() const {
  return index_ >= 0 && def_.indexes[index_].unique();
}

// Finds the first record, in index order, whose leading key fields equal the given values. Fewer
// values than key fields search by the leading part, and values beyond the key fields are ignored.
// When nothing matches, the cursor does not move.
bool DictionaryTable::findKey(const std::vector<Value>& key) {
  requireBrowse("search in");
  if (keyFields_.empty())
    throw Error(code::CursorState, "table " + def_.name + " has no current index to search",
                def_.name);
  std::size_t n = std::min(key.size(), keyFields_.size());
  std::string where;
  std::vector<Value> values;
  for (std::size_t i = 0; i < n; ++i) {
    // IS is used instead of = so that a null in the key finds records holding null; with = such a
    // comparison would never be true.
    const FieldDef& f = def_.fields[keyFields_[i]];
    where += (i ? " AND " : "") + quoteName(f.name) + " IS ?";
    Value v = key[i];
    // Trailing blanks are cut from text keys, so "Smith  " searches for "Smith".
    if (auto* s = std::get_if<std::string>(&v)) v = std::string(trimTrailingBlanks(*s));
    values.push_back(v);
  }
  std::string sql = "SELECT rowid FROM " + quoteName(def_.name) +
                    (where.empty() ? "" : " WHERE " + where) + orderBy() + " LIMIT 1";
  Statement& s = cached(sql);
  s.bindAll(values);
  if (!s.step()) {
    s.reset();
    return false;
  }
  std::int64_t rowid = s.columnInt(0);
  s.reset();
  if (!loadRow(rowid)) return false;
  // The record's place in the order is looked up when the cursor moves from it: a seek does
  // not read every record id.
  orderStale_ = true;
  onRecord_ = true;
  eof_ = bof_ = false;
  return true;
}

void DictionaryTable::reindex() {
  requireBrowse("reindex");
  dictionary_->reindexTable(def_.name);
  // A rebuild under another collation can change the order of the text keys.
  orderStale_ = true;
}

std::int64_t DictionaryTable::appendAll(Cursor& source, const std::vector<int>& sourceFieldOf,
                                        const RecordNumberOf& recordNumberOf,
                                        const CopyProgress& progress,
                                        const CopiedRow& copiedRow) {
  requireBrowse("append to");
  // Marked before the copying starts, so the order is read again even if bulkAppend() throws
  // partway. The cursor itself does not move to the new records.
  orderStale_ = true;
  std::int64_t appended = 0;
  dictionary_->writeInTurn([&] {
    appended = bulkAppend(*dictionary_, def_, source, sourceFieldOf, recordNumberOf, progress,
                          copiedRow);
  });
  return appended;
}

// Hands over the records in whatever order SQLite returns them, not in index order. The same
// vector is refilled for each record, so a callback that wants to keep the values must copy them.
void DictionaryTable::forEachRecord(const std::function<void(const std::vector<Value>&)>& row) {
  requireBrowse("read");
  std::string sql = "SELECT ";
  for (std::size_t i = 0; i < def_.fields.size(); ++i)
    sql += (i ? ", " : "") + quoteName(def_.fields[i].name);
  Statement s(db_, sql + " FROM " + quoteName(def_.name));
  std::vector<Value> values(def_.fields.size());
  while (s.step()) {
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = s.column(static_cast<int>(i));
    row(values);
  }
  orderStale_ = true;
  // Loads nothing, so the cursor is left without a current record and with eof_ set; a caller
  // starts again with first().
  moveTo(order_.size());
}

// Sums one hash per record over the fields whose flag is true. Fields beyond the end of the flags
// are left out.
ContentSum DictionaryTable::contentSum(const std::vector<bool>& fields) {
  requireBrowse("read");
  std::string list;
  for (std::size_t i = 0; i < def_.fields.size() && i < fields.size(); ++i)
    if (fields[i]) list += (list.empty() ? "" : ", ") + quoteName(def_.fields[i].name);
  // The columns are hashed as the statement hands them: no Value is built for a row.
  Statement s(db_, "SELECT " + (list.empty() ? std::string("NULL") : list) + " FROM " +
                       quoteName(def_.name));
  sqlite3_stmt* st = s.get();
  // With no field chosen the query still returns a row of NULL for each record, but no column is
  // hashed, so each record adds an empty RowHash to the sum.
  const int columns = list.empty() ? 0 : sqlite3_column_count(st);
  ContentSum sum;
  while (s.step()) {
    RowHash row;
    for (int c = 0; c < columns; ++c) {
      // Hashing goes by the type SQLite stored in this row, which can differ between rows of one
      // column. Anything that is not an integer, a float or null is hashed as text.
      switch (sqlite3_column_type(st, c)) {
        case SQLITE_INTEGER: row.integer(sqlite3_column_int64(st, c)); break;
        case SQLITE_FLOAT: row.real(sqlite3_column_double(st, c)); break;
        case SQLITE_NULL: row.null(); break;
        default: row.text(sqlite::columnTextOf(st, c));
      }
    }
    sum.add(row);
  }
  orderStale_ = true;
  moveTo(order_.size());
  return sum;
}

// Drops the prepared statements here instead of waiting for the destructor, and forgets an
// unfinished edit without writing it. Later calls stop at requireOpen().
void DictionaryTable::close() {
  statements_.clear();
  insert_ = Statement();
  selectRow_ = Statement();
  open_ = false;
  onRecord_ = false;
  eof_ = bof_ = true;
  state_ = RecordState::Browse;
}

}  // namespace engine::store
