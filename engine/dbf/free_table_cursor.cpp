/*
 * Walks the live records of one dBASE table, in record or index order, and carries one record at a
 * time through append or edit to post. The position is held in recno_, the stored bytes in raw_
 * and, under an index, indexCursor_, and these must agree; recno_ 0 means no record, whatever raw_
 * holds. Writes go through FreeTable, after which syncIndexCursor() builds a new index cursor from
 * recno_. Until post() or cancel(), values live in pending_ and the moving methods throw. The
 * functions at the end check a FreeTableRef before opening, creating or deleting a table.
 */
#include "engine/dbf/free_table_cursor.h"
#include "engine/dbf/free_tables.h"

#include "engine/base/error.h"
#include "engine/dbf/field_codec.h"
#include "engine/dbf/file_lookup.h"

namespace engine::dbf {

FreeTableCursor::FreeTableCursor(const std::filesystem::path& directory,
                                 const std::string& fileName, const FreeTableOptions& options)
    : table_(std::make_unique<FreeTable>(directory, fileName, options)) {
  name_ = table_->path().filename().string();
  for (const auto& f : table_->table().fields()) fieldDefs_.push_back(fieldDefOf(f));
  // Starts in record order, since index_ is still -1, so opening the cursor does not ask for an
  // index that may first have to be rebuilt.
  first();
}

FreeTableCursor::~FreeTableCursor() = default;

// Guards the public methods against use after close(), which empties table_. The private helpers
// use table_ unchecked, so a caller must have passed through here or requireBrowse() first. name_
// is a copy and outlives the table for the message.
FreeTable& FreeTableCursor::open() const {
  if (!table_)
    throw Error(code::TableNotOpen, "table " + name_ + " is not open", name_);
  return *table_;
}

OpenMode FreeTableCursor::openMode() const {
  return open().exclusive() ? OpenMode::Exclusive : OpenMode::Shared;
}

void FreeTableCursor::requireBrowse(const char* operation) const {
  open();
  if (state_ != RecordState::Browse)
    throw Error(code::CursorState,
                std::string(operation) + " on table " + name_ + " while a record is being edited",
                name_);
}

bool FreeTableCursor::isLive(std::uint32_t recno) {
  std::string raw;
  table_->table().read(recno, raw);
  return !DosTable::isDeleted(raw);
}

// With 0 only recno_ changes and raw_ keeps its old bytes, so readers must test recno_ before they
// use raw_.
void FreeTableCursor::load(std::uint32_t recno) {
  recno_ = recno;
  if (recno) table_->table().read(recno, raw_);
}

// Starts next to `from`, which need not be a record itself: 0 leads forward to record 1, and with
// 3 records 4 leads backward to record 3. The signed 64-bit counter lets a backward step from 0
// reach -1 and stop instead of wrapping round.
bool FreeTableCursor::stepNatural(bool forward, std::uint32_t from) {
  const std::uint32_t n = table_->table().recordCount();
  std::int64_t r = from;
  std::string raw;
  for (;;) {
    r += forward ? 1 : -1;
    if (r < 1 || r > n) return false;
    table_->table().read(static_cast<std::uint32_t>(r), raw);
    if (!DosTable::isDeleted(raw)) {
      recno_ = static_cast<std::uint32_t>(r);
      // The bytes are swapped in only on success, so a failed search leaves recno_ and raw_ on the
      // old record.
      raw_.swap(raw);
      return true;
    }
  }
}

bool FreeTableCursor::stepIndex(bool forward) {
  NtxFile::Cursor& c = *indexCursor_;
  // Remember where the walk stood, to come back when nothing live lies beyond.
  const std::uint32_t keep = recno_;
  for (;;) {
    forward ? c.next() : c.prior();
    if (!c.valid()) {
      // The walk has run off the end of the index, so the cursor is put back on recno_, which is
      // still the old record. Without this a prior() after a failed next() would not start from
      // the current record.
      syncIndexCursor();
      recno_ = keep;
      return false;
    }
    // The range test comes first so that an entry with a record number beyond the table is passed
    // over without being read.
    if (c.recno() <= table_->table().recordCount() && isLive(c.recno())) {
      load(c.recno());
      return true;
    }
  }
}

bool FreeTableCursor::step(bool forward) {
  if (index_ < 0) return stepNatural(forward, recno_);
  return stepIndex(forward);
}

// Builds a fresh cursor each time, because a write leaves the index out of date and indexFile()
// may then supply a rebuilt file. The current record's key is computed from its stored bytes and
// sought in the index's own collation.
void FreeTableCursor::syncIndexCursor() {
  if (index_ < 0) return;
  NtxFile& file = table_->indexFile(index_);
  indexCursor_ = std::make_unique<NtxFile::Cursor>(file);
  if (!recno_) return;
  const auto& index = table_->indexes()[index_];
  std::string raw;
  table_->table().read(recno_, raw);
  const std::string key =
      index.expression.keyOf(raw, file.header().keySize, file.header().keyDecimals);
  const auto collation = index.collation;
  const auto cp = table_->table().codePage();
  if (!indexCursor_->seek(key, [&](std::string_view stored, std::string_view search) {
        return compareKeys(stored, search, collation, cp);
      }))
    return;
  // Records can share a key, so the record number decides. If equal keys are stored for records 4,
  // 9 and 12 and recno_ is 9, the walk passes 4 and stops at 9. With no entry for the record it
  // ends on the first different key or past the end.
  while (indexCursor_->valid() && indexCursor_->recno() != recno_ &&
         indexCursor_->key() == key)
    indexCursor_->next();
}

void FreeTableCursor::first() {
  requireBrowse("first");
  bool found;
  if (index_ < 0) {
    found = stepNatural(true, 0);
  } else {
    indexCursor_ = std::make_unique<NtxFile::Cursor>(table_->indexFile(index_));
    indexCursor_->first();
    found = indexCursor_->valid() &&
            (isLive(indexCursor_->recno()) ? (load(indexCursor_->recno()), true)
                                           : stepIndex(true));
  }
  if (!found) load(0);
  bof_ = true;
  eof_ = !found;
}

void FreeTableCursor::last() {
  requireBrowse("last");
  bool found;
  if (index_ < 0) {
    found = stepNatural(false, table_->table().recordCount() + 1);
  } else {
    indexCursor_ = std::make_unique<NtxFile::Cursor>(table_->indexFile(index_));
    indexCursor_->last();
    found = indexCursor_->valid() &&
            (isLive(indexCursor_->recno()) ? (load(indexCursor_->recno()), true)
                                           : stepIndex(false));
  }
  if (!found) load(0);
  // eof_ is set although the last live record is current and readable; bof_ is set as well only
  // when no live record exists.
  eof_ = true;
  bof_ = !found;
}

void FreeTableCursor::next() {
  requireBrowse("next");
  if (!recno_) {
    eof_ = true;
    return;
  }
  if (step(true)) {
    bof_ = false;
    eof_ = false;
  } else {
    // The record stays current at the end, so value() still reads it and prior() moves to the one
    // before it.
    eof_ = true;
  }
}

void FreeTableCursor::prior() {
  requireBrowse("prior");
  if (!recno_) {
    bof_ = true;
    return;
  }
  if (step(false)) {
    eof_ = false;
    bof_ = false;
  } else {
    bof_ = true;
  }
}

std::int64_t FreeTableCursor::recordCount() { return open().liveRecordCount(); }

Value FreeTableCursor::value(int field) const {
  open();
  if (field < 0 || field >= static_cast<int>(fieldDefs_.size()))
    throw Error(code::ObjectNotFound,
                "table " + name_ + " has no field number " + std::to_string(field), name_);
  // During append or edit the pending values are read, so a caller sees what it has set before
  // post().
  if (state_ != RecordState::Browse) return pending_[field];
  if (!recno_) return {};
  Value v = table_->table().value(raw_, field, recno_);
  // Numbers cross the cursor as floating point, whatever their decimals.
  if (fieldDefs_[field].type == FieldType::Numeric)
    if (auto i = std::get_if<std::int64_t>(&v)) v = static_cast<double>(*i);
  return v;
}

void FreeTableCursor::setValue(int field, const Value& v) {
  open();
  if (state_ == RecordState::Browse)
    throw Error(code::CursorState,
                "table " + name_ + ": a value is set outside append or edit", name_);
  if (field < 0 || field >= static_cast<int>(fieldDefs_.size()))
    throw Error(code::ObjectNotFound,
                "table " + name_ + " has no field number " + std::to_string(field), name_);
  pending_[field] = v;
  // Marked even when the new value equals the old one; post() hands these marks to update().
  changed_[field] = true;
}

void FreeTableCursor::append() {
  requireBrowse("append");
  pending_.assign(fieldDefs_.size(), Value{});
  changed_.assign(fieldDefs_.size(), true);
  state_ = RecordState::Insert;
}

void FreeTableCursor::edit() {
  requireBrowse("edit");
  if (!recno_)
    throw Error(code::CursorState, "table " + name_ + " has no current record to edit", name_);
  pending_.clear();
  // value() reads the stored record only while the state is Browse, so this copy must be finished
  // before state_ becomes Edit.
  for (int i = 0; i < static_cast<int>(fieldDefs_.size()); ++i) pending_.push_back(value(i));
  changed_.assign(fieldDefs_.size(), false);
  state_ = RecordState::Edit;
}

// The state changes only after the write and the reload have succeeded. If either throws, pending_
// and changed_ are still there for another post() or for cancel().
void FreeTableCursor::post() {
  open();
  if (state_ == RecordState::Browse)
    throw Error(code::CursorState, "table " + name_ + ": post without append or edit", name_);
  if (state_ == RecordState::Insert) {
    const std::uint32_t recno = table_->append(pending_);
    load(recno);
  } else {
    table_->update(recno_, pending_, changed_);
    // Reads the record back so that raw_, and with it value(), shows what was stored.
    load(recno_);
  }
  state_ = RecordState::Browse;
  pending_.clear();
  eof_ = bof_ = false;
  syncIndexCursor();
}

// append() and edit() leave recno_ and raw_ alone, so dropping the pending values is enough to
// return to the record that was current before.
void FreeTableCursor::cancel() {
  open();
  state_ = RecordState::Browse;
  pending_.clear();
}

// The next live record becomes current, or the one before it when none follows. With live records
// 1, 2 and 3, deleting 2 leads to 3; deleting 3 leads to 2 with eof_ set. Deleting the only live
// record leaves recno_ 0 with both flags set.
void FreeTableCursor::remove() {
  requireBrowse("delete");
  if (!recno_)
    throw Error(code::CursorState, "table " + name_ + " has no current record to delete", name_);
  const std::uint32_t deleted = recno_;
  table_->setDeleted(deleted, true);
  // The deletion is a write, so the index cursor must be renewed at the deleted record's place
  // before step() can go on from there.
  if (index_ >= 0) syncIndexCursor();
  if (!step(true)) {
    recno_ = deleted;
    if (index_ >= 0) syncIndexCursor();
    if (!step(false)) {
      load(0);
      eof_ = bof_ = true;
      return;
    }
    eof_ = true;
  }
}

std::vector<IndexDef> FreeTableCursor::indexes() const {
  std::vector<IndexDef> out;
  for (const auto& i : open().indexes()) out.push_back({i.tag, i.expression.source(), 0});
  return out;
}

std::string FreeTableCursor::indexName() const {
  return index_ < 0 ? std::string() : open().indexes()[index_].tag;
}

void FreeTableCursor::setIndex(const std::string& tag) {
  requireBrowse("setIndex");
  if (tag.empty()) {
    index_ = -1;
    indexCursor_.reset();
    return;
  }
  auto& list = table_->indexes();
  for (int i = 0; i < static_cast<int>(list.size()); ++i) {
    if (equalsNoCase(list[i].tag, tag)) {
      // Called before index_ changes, so that a throw leaves the former order in force.
      table_->indexFile(i);  // 5174 for an index that must be rebuilt
      index_ = i;
      // The current record stays the same; only its neighbours change with the order.
      syncIndexCursor();
      return;
    }
  }
  throw Error(code::ObjectNotFound, "table " + name_ + " has no index " + tag, tag);
}

std::vector<int> FreeTableCursor::indexFields() const {
  std::vector<int> out;
  if (index_ < 0) return out;
  // Terms with a negative field number are left out, so the result can be shorter than the list of
  // terms.
  for (int f : open().indexes()[index_].expression.termFields())
    if (f >= 0) out.push_back(f);
  return out;
}

bool FreeTableCursor::findKey(const std::vector<Value>& key) {
  requireBrowse("findKey");
  if (index_ < 0)
    throw Error(code::CursorState, "table " + name_ + ": FindKey needs a current index", name_);
  auto& index = table_->indexes()[index_];
  NtxFile& file = table_->indexFile(index_);
  DosTable& dos = table_->table();
  // The search key is the index key of a record that holds the given values.
  std::string raw = dos.file().blankRecord();
  const auto terms = index.expression.termFields();
  // Fewer values than terms search by the leading terms; surplus values are ignored.
  const int given = std::min<int>(static_cast<int>(key.size()), static_cast<int>(terms.size()));
  for (int i = 0; i < given; ++i) {
    // Values pair with terms by position, counting those without a field. For terms 2, -1, 0 the
    // second value is ignored and the third fills field 0.
    if (terms[i] < 0) continue;
    const DbfField& f = dos.fields()[terms[i]];
    try {
      raw.replace(f.offset, f.length, encodeField(f, key[i], dos.codePage()));
    } catch (const Error&) {
      return false;  // a value the field cannot hold is in no record
    }
  }
  const std::string search = index.expression.type() == 'C'
                                 ? index.expression.leadingTerms(raw, given)
                                 : index.expression.keyOf(raw, file.header().keySize,
                                                          file.header().keyDecimals);
  const auto collation = index.collation;
  const auto cp = dos.codePage();
  const std::string searchSort = collationSortKey(search, collation, cp);
  // Cuts the stored key to the length of the search key, so a partial key can match longer ones:
  // for the search key "NOV", "NOVAK" is compared as "NOV" and counts as equal.
  const auto prefixCompare = [&](std::string_view stored, std::string_view) {
    const std::string s = collationSortKey(stored.substr(0, std::min(stored.size(), search.size())),
                                           collation, cp);
    return s.compare(searchSort);
  };
  // A separate cursor does the search, so indexCursor_ and the current record stay put when
  // nothing is found.
  NtxFile::Cursor probe(file);
  if (!probe.seek(search, prefixCompare)) return false;
  // Goes on through the matching entries because the first of them may belong to a deleted record.
  for (; probe.valid() && prefixCompare(probe.key(), search) == 0; probe.next()) {
    if (probe.recno() <= dos.recordCount() && isLive(probe.recno())) {
      *indexCursor_ = probe;
      load(probe.recno());
      eof_ = bof_ = false;
      return true;
    }
  }
  return false;
}

void FreeTableCursor::reindex() {
  requireBrowse("reindex");
  table_->reindex();
  if (index_ >= 0) syncIndexCursor();
}

// Can be called again without effect. A pending append or edit is dropped, not written. The index
// cursor goes first because it works on a file that the table owns.
void FreeTableCursor::close() {
  if (!table_) return;
  state_ = RecordState::Browse;
  indexCursor_.reset();
  table_->close();
  table_.reset();
}

}  // namespace engine::dbf

namespace engine {
namespace {

dbf::FreeTableOptions optionsOf(const FreeTableRef& ref) {
  if (ref.type != TableType::Ntx)
    throw Error(code::Unsupported, "free tables are dBASE tables with .ntx indexes only",
                ref.fileName);
  if (ref.charType != CharType::Oem)
    throw Error(code::Unsupported, "free tables hold text in the OEM code page only",
                ref.fileName);
  dbf::FreeTableOptions options;
  options.exclusive = ref.mode == OpenMode::Exclusive;
  // The OEM code page is read at each call, so a later setOemCodePage() affects only tables opened
  // or created after it.
  options.codePage = dbf::oemCodePage();
  return options;
}

}  // namespace

std::unique_ptr<Cursor> openFreeTable(const FreeTableRef& ref) {
  return std::make_unique<dbf::FreeTableCursor>(ref.directory, ref.fileName, optionsOf(ref));
}

void createFreeTable(const FreeTableRef& ref, const std::vector<FieldDef>& fields) {
  // Called only for its checks, which throw before anything is created; the options are dropped,
  // so ref.mode has no effect here.
  optionsOf(ref);
  dbf::FreeTable::create(ref.directory, ref.fileName, fields, dbf::oemCodePage());
}

void deleteFreeTable(const FreeTableRef& ref) {
  optionsOf(ref);
  dbf::FreeTable::remove(ref.directory, ref.fileName);
}

}  // namespace engine
