// A dictionary table opened as a cursor.
//
// The order of the records is the current index's key (then insertion order), or insertion
// order alone in natural order. The cursor keeps the record ids of the table in that order,
// read when a move first needs them and again after its own appends (lazily, so that bulk
// appends, opening, first() and seeks do not read every id), and reads the current record by
// id. Writes go through the store with the same
// normalisation and checks as SQL writes.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/cursor.h"
#include "engine/store/bulk_append.h"
#include "engine/store/sqlite.h"
#include "platform/filelock.h"

namespace engine::store {

class Dictionary;

class DictionaryTable : public Cursor {
 public:
  DictionaryTable(Dictionary& dictionary, TableDef def, OpenMode mode, platform::FileLock lock);
  ~DictionaryTable() override;

  const std::string& tableName() const override { return def_.name; }
  const std::vector<FieldDef>& fields() const override { return def_.fields; }
  OpenMode openMode() const override { return mode_; }

  void first() override;
  void last() override;
  void next() override;
  void prior() override;
  bool eof() const override { return eof_; }
  bool bof() const override { return bof_; }
  std::int64_t recordCount() override;

  Value value(int field) const override;
  void setValue(int field, const Value& v) override;
  void adoptValue(int field, Value&& v) override;
  RecordState state() const override { return state_; }
  void append() override;
  void edit() override;
  void post() override;
  void cancel() override;
  void remove() override;

  std::vector<IndexDef> indexes() const override { return def_.indexes; }
  std::string indexName() const override;
  void setIndex(const std::string& tag) override;
  std::vector<int> indexFields() const override { return keyFields_; }
  bool isIndexUnique() const override;
  bool findKey(const std::vector<Value>& key) override;
  void reindex() override;
  void close() override;

  // In one piece, all or nothing (bulk_append.h).
  std::int64_t appendAll(Cursor& source, const std::vector<int>& sourceFieldOf,
                         const RecordNumberOf& recordNumberOf,
                         const CopyProgress& progress = {},
                         const CopiedRow& copiedRow = {}) override;
  void forEachRecord(const std::function<void(const std::vector<Value>&)>& row) override;
  ContentSum contentSum(const std::vector<bool>& fields) override;

 private:
  void requireOpen() const;
  void requireBrowse(const char* what) const;
  void loadOrder();
  void moveTo(std::size_t position);
  bool loadRow(std::int64_t rowid);
  void refreshRow() const;
  std::string orderBy() const;
  Statement& cached(const std::string& sql);
  std::size_t positionOf(std::int64_t rowid);

  Dictionary* dictionary_;
  sqlite3* db_;
  TableDef def_;
  OpenMode mode_;
  platform::FileLock lock_;
  bool open_ = true;

  int index_ = -1;  // into def_.indexes; -1 = natural order
  std::vector<int> keyFields_;

  std::vector<std::int64_t> order_;  // record ids in the current order
  std::unordered_map<std::int64_t, std::size_t> positions_;
  bool orderStale_ = true;
  std::size_t position_ = 0;
  std::int64_t rowid_ = 0;
  bool onRecord_ = false;
  bool eof_ = true;
  bool bof_ = true;
  std::vector<Value> row_;

  RecordState state_ = RecordState::Browse;
  std::vector<Value> pending_;
  std::vector<bool> assigned_;

  std::map<std::string, Statement> statements_;
  Statement insert_;
  std::vector<bool> insertMask_;
  Statement selectRow_;
  mutable bool rowStale_ = false;
};

}  // namespace engine::store
