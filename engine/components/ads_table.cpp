/*
 * Presents a dictionary table or a free table file as a data set on top of an engine cursor. Open
 * picks the source, loads the fields, applies the index and goes to the first record; navigation
 * and changes then pass through require, which refuses a closed table, and guarded, which turns
 * engine errors into the components' own. Field reads and writes normally reach the cursor's
 * current record. Between SetKey and GotoKey they go to keyBuffer_ instead, whose entries run
 * parallel to the current index's fields.
 */
#include "engine/components/ads_table.h"

#include <filesystem>

#include "engine/base/error.h"
#include "engine/base/text.h"
#include "engine/components/guarded.h"
#include "engine/dbf/free_tables.h"

namespace {

using engine::components::guarded;

engine::TableType engineType(TAdsTableTypes t) {
  switch (t) {
    case ttAdsADT: return engine::TableType::Adt;
    case ttAdsNTX: return engine::TableType::Ntx;
    case ttAdsCDX: return engine::TableType::Cdx;
    case ttAdsVFP: return engine::TableType::Vfp;
  }
  // Reached for a value outside the enumeration, for instance one cast from an integer.
  return engine::TableType::Adt;
}

}  // namespace

TAdsTable::~TAdsTable() { Close(); }

bool TAdsTable::isDictionaryTable() const {
  return AdsConnection && AdsConnection->IsDictionaryConn();
}

// A dictionary table is known without its file extension: "CIS_OBD.ADT" becomes "CIS_OBD", the
// case of the rest unchanged. A free table keeps its extension, because there the name is a file
// name.
std::string TAdsTable::baseName() const {
  std::string name(engine::trimBlanks(TableName));
  if (isDictionaryTable()) {
    std::string lower = engine::toLowerAscii(name);
    if (lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".adt") == 0)
      name.resize(name.size() - 4);
  }
  return name;
}

// A connected connection decides the directory, and DatabaseName counts otherwise. Trailing
// separators go, but one character is left, so the root "/" stays "/".
std::string TAdsTable::DatabasePath() const {
  std::string dir;
  if (AdsConnection && AdsConnection->IsConnected())
    dir = AdsConnection->GetDatabasePath();
  else
    dir = DatabaseName;
  while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
  return dir;
}

engine::FreeTableRef TAdsTable::freeRef() const {
  engine::FreeTableRef ref;
  ref.directory = DatabasePath();
  ref.fileName = baseName();
  ref.type = engineType(TableType);
  ref.charType = AdsTableOptions.AdsCharType == OEM ? engine::CharType::Oem : engine::CharType::Ansi;
  ref.mode = Exclusive ? engine::OpenMode::Exclusive : engine::OpenMode::Shared;
  return ref;
}

void TAdsTable::Open() {
  // Opening an open table does nothing, so settings changed meanwhile take effect after a Close.
  if (cursor_) return;
  guarded([&] {
    if (AdsConnection && !AdsConnection->IsConnected())
      throw engine::Error(engine::code::NotConnected,
                          "table " + TableName + ": its connection is not connected", TableName);
    if (isDictionaryTable()) {
      cursor_ = AdsConnection->Handle()->openTable(  // with the user's rights checked
          baseName(), Exclusive ? engine::OpenMode::Exclusive : engine::OpenMode::Shared,
          IndexCollationMismatch == icmReindex ? engine::CollationMismatch::Reindex
                                               : engine::CollationMismatch::Error);
    } else {
      // ttAdsADT is also the default of TableType, so a free table needs its type set before Open.
      if (TableType == ttAdsADT)
        throw engine::Error(engine::code::Unsupported,
                            "table " + TableName +
                                ": ADT tables live in a dictionary; connect to it first",
                            TableName);
      cursor_ = engine::openFreeTable(freeRef());
    }
    fields_.Reset(*this, cursor_->fields());
    FieldDefs.Assign(cursor_->fields());  // as a data set does: the open table's structure
    // A failing index or first move undoes the open: cursor and fields go, Active stays false, and
    // the error travels on. FieldDefs keeps the structure already assigned.
    try {
      applyIndex();
      cursor_->first();
    } catch (...) {
      cursor_.reset();
      fields_.Clear();
      throw;
    }
  });
  if (AdsConnection) {
    // Attached once the open has succeeded, so a failed Open leaves nothing to detach.
    AdsConnection->attach(this);
    openedOn_ = AdsConnection;
  }
}

// May be called repeatedly and on a table that was not opened; the destructor and DeleteTable rely
// on this. It detaches from openedOn_, the connection used at Open, as AdsConnection may have been
// changed since.
void TAdsTable::Close() {
  if (openedOn_) openedOn_->detach(this);
  openedOn_ = nullptr;
  if (cursor_) cursor_->close();
  cursor_.reset();
  fields_.Clear();
  settingKey_ = false;
}

TDataSetState TAdsTable::State() const {
  if (!cursor_) return dsInactive;
  // Key entry hides the record state: the cursor itself is not told about SetKey.
  if (settingKey_) return dsSetKey;
  switch (cursor_->state()) {
    case engine::RecordState::Edit: return dsEdit;
    case engine::RecordState::Insert: return dsInsert;
    default: return dsBrowse;
  }
}

engine::Cursor& TAdsTable::require() const {
  if (!cursor_)
    throw EADSDatabaseError(engine::code::TableNotOpen, "table " + TableName + " is not open",
                            TableName);
  return *cursor_;
}

// Needs an open cursor. "ADS_DEFAULT" is looked up in the dictionary; for a free table the tag
// stays empty, which selects natural order.
void TAdsTable::applyIndex() {
  std::string tag(engine::trimBlanks(indexName_));
  if (engine::equalsIgnoreCase(tag, "ADS_DEFAULT")) {
    tag.clear();
    if (isDictionaryTable())
      tag = AdsConnection->Handle()->tableProperty(baseName(), "Table_Default_Index");
  }
  cursor_->setIndex(tag);
}

void TAdsTable::SetIndexName(const std::string& name) {
  indexName_ = name;
  // On a closed table the name is merely remembered, and Open applies it.
  if (cursor_) guarded([&] { applyIndex(); });
}

void TAdsTable::First() { guarded([&] { require().first(); }); }
void TAdsTable::Last() { guarded([&] { require().last(); }); }
void TAdsTable::Next() { guarded([&] { require().next(); }); }
void TAdsTable::Prior() { guarded([&] { require().prior(); }); }
bool TAdsTable::Eof() const { return !cursor_ || cursor_->eof(); }
bool TAdsTable::Bof() const { return !cursor_ || cursor_->bof(); }

int TAdsTable::RecordCount() {
  return guarded([&] { return static_cast<int>(require().recordCount()); });
}

TField& TAdsTable::FieldByName(const std::string& name) {
  return guarded([&]() -> TField& { return fields_.ByName(name, "table " + TableName); });
}

engine::Value TAdsTable::fieldValue(int index) const {
  if (settingKey_) {
    // During key entry the value comes from the key buffer. An index field not yet assigned reads
    // as null, and so does a field outside the index.
    for (std::size_t k = 0; k < keyBuffer_.size(); ++k)
      if (cursor_->indexFields()[k] == index) return keyBuffer_[k];
    return engine::Value{};
  }
  return guarded([&] { return require().value(index); });
}

void TAdsTable::setFieldValue(int index, engine::Value v) {
  if (settingKey_) {
    std::vector<int> keys = cursor_->indexFields();
    for (std::size_t k = 0; k < keys.size(); ++k)
      if (keys[k] == index) {
        // The flag is kept beside the value because null may itself be assigned as part of a key;
        // GotoKey goes by the flag.
        keyBuffer_[k] = std::move(v);
        keyAssigned_[k] = true;
        return;
      }
    throw EADSDatabaseError(engine::code::CursorState,
                            "table " + TableName + ": field " + fields_[index].FieldName() +
                                " is not a field of the current index",
                            TableName);
  }
  guarded([&] { require().adoptValue(index, std::move(v)); });
}

void TAdsTable::Append() { guarded([&] { require().append(); }); }
void TAdsTable::Edit() { guarded([&] { require().edit(); }); }
void TAdsTable::Post() { guarded([&] { require().post(); }); }
void TAdsTable::Cancel() {
  // Ends key entry first, so the typed key is dropped even if the cursor's cancel throws.
  settingKey_ = false;
  guarded([&] { require().cancel(); });
}
void TAdsTable::Delete() { guarded([&] { require().remove(); }); }

int TAdsTable::IndexFieldCount() const {
  return cursor_ ? static_cast<int>(cursor_->indexFields().size()) : 0;
}

TField& TAdsTable::IndexFields(int i) {
  // Holds positions in the table's field list, in index order: with keys {4, 1}, IndexFields(0) is
  // the table's field 4.
  std::vector<int> keys = require().indexFields();
  if (i < 0 || static_cast<std::size_t>(i) >= keys.size())
    throw EADSDatabaseError(engine::code::ObjectNotFound,
                            "table " + TableName + ": the current index has no field number " +
                                std::to_string(i),
                            TableName);
  return fields_[keys[static_cast<std::size_t>(i)]];
}

bool TAdsTable::AdsIsIndexUnique() const { return cursor_ && cursor_->isIndexUnique(); }

bool TAdsTable::FindKey(const std::vector<engine::Value>& key) {
  return guarded([&] { return require().findKey(key); });
}

void TAdsTable::SetKey() {
  engine::Cursor& c = require();
  if (c.indexFields().empty())
    throw EADSDatabaseError(engine::code::CursorState,
                            "table " + TableName + " has no current index to search", TableName);
  settingKey_ = true;
  // Both buffers take the index's field count and start empty, so nothing remains from an earlier
  // search.
  keyBuffer_.assign(c.indexFields().size(), engine::Value{});
  keyAssigned_.assign(c.indexFields().size(), false);
}

bool TAdsTable::GotoKey() {
  if (!settingKey_)
    throw EADSDatabaseError(engine::code::CursorState,
                            "table " + TableName + ": GotoKey without SetKey", TableName);
  // Cleared before the search, so field reads show the record again even when FindKey throws.
  settingKey_ = false;
  // The key is the leading run of assigned index fields.
  std::vector<engine::Value> key;
  // Stops at the first gap: with index fields a, b, c and values for a and c, the key holds a
  // alone.
  for (std::size_t k = 0; k < keyBuffer_.size() && keyAssigned_[k]; ++k) key.push_back(keyBuffer_[k]);
  return FindKey(key);
}

void TAdsTable::AdsReindex() {
  guarded([&] {
    require().reindex();
    // Leaves the table on the first record, not on the one that was current before.
    require().first();
  });
}

void TAdsTable::CreateTable() {
  guarded([&] {
    if (isDictionaryTable()) {
      engine::TableDef def;
      def.name = baseName();
      def.fields = FieldDefs.All();
      AdsConnection->Handle()->createTable(def);
    } else {
      engine::createFreeTable(freeRef(), FieldDefs.All());
    }
  });
}

void TAdsTable::DeleteTable() {
  // The cursor must let go of the table before its files are deleted.
  Close();
  guarded([&] {
    if (isDictionaryTable())
      AdsConnection->Handle()->deleteTable(baseName());
    else
      engine::deleteFreeTable(freeRef());
  });
}
