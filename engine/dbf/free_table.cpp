/*
 * Opens a dBASE table together with its .ntx indexes and keeps the two in step under a file lock.
 * Opening locks the table, opens it and checks each index; in shared mode a bad index stops the
 * opening, while in exclusive mode it is kept as stale until reindex(). Appends and updates only
 * mark the indexes out of date, and one is rebuilt when it is next asked for or in close(). Static
 * functions locate, create and remove the table's files.
 */
#include "engine/dbf/free_table.h"

#include <atomic>
#include <cctype>

#include "engine/base/error.h"
#include "engine/dbf/field_codec.h"
#include "engine/dbf/file_lookup.h"
#include "engine/dbf/ntx_build.h"
#include "engine/dbf/ntx_check.h"

namespace engine::dbf {
namespace {

// One setting for the whole process; being atomic, it can be read and set from several threads
// without a lock.
std::atomic<platform::CodePage> gOemCodePage{platform::CodePage::Cp852};

std::string withExtension(const std::string& fileName) {
  return std::filesystem::path(fileName).has_extension() ? fileName : fileName + ".dbf";
}

}  // namespace

platform::FileLock lockTableFile(const std::filesystem::path& path, bool exclusive) {
  std::error_code ec;
  auto lock = platform::FileLock::tryAcquire(
      path, exclusive ? platform::LockMode::Exclusive : platform::LockMode::Shared, ec);
  if (lock) return std::move(*lock);
  // This error means that another holder has the lock, reported as TableInUse; other failures mean
  // that the file itself could not be opened or locked.
  if (ec == std::errc::resource_unavailable_try_again)
    throw Error(code::TableInUse,
                "table " + path.string() +
                    (exclusive ? " is open in another program and cannot be opened exclusively"
                               : " is open exclusively in another program"),
                path.string());
  throw Error(code::FileCannotBeOpened,
              "table " + path.string() + " cannot be opened: " + ec.message(), path.string());
}

platform::CodePage oemCodePage() { return gOemCodePage.load(); }
void setOemCodePage(platform::CodePage cp) { gOemCodePage.store(cp); }

std::filesystem::path FreeTable::locate(const std::filesystem::path& directory,
                                        const std::string& fileName) {
  const std::string name = withExtension(fileName);
  if (auto found = findFileNoCase(directory, name)) return *found;
  throw Error(code::TableNotFound, "table " + (directory / name).string() + " does not exist",
              (directory / name).string());
}

std::vector<std::filesystem::path> FreeTable::indexFilesOf(const std::filesystem::path& dbfPath) {
  const std::string base = lowerAscii(dbfPath.stem().string());
  const auto dir = dbfPath.parent_path();
  std::vector<std::string> otherTables;
  for (const auto& dbf : filesWithExtension(dir, ".dbf"))
    otherTables.push_back(lowerAscii(dbf.stem().string()));
  std::vector<std::filesystem::path> out;
  for (const auto& ntx : filesWithExtension(dir, ".ntx")) {
    const std::string stem = lowerAscii(ntx.stem().string());
    // An index belongs to the table when its name is the table's, or that plus one digit:
    // "cale.dbf" has "cale.ntx" and "cale1.ntx", but not "cale12.ntx".
    const bool own = stem == base || (stem.size() == base.size() + 1 &&
                                      stem.compare(0, base.size(), base) == 0 &&
                                      std::isdigit(static_cast<unsigned char>(stem.back())));
    // With a "cale1.dbf" in the directory, "cale1.ntx" is that table's index and not the second
    // one of "cale.dbf". The table's own name is in the list too, hence the test against `base`.
    const bool anotherTables =
        stem != base && std::find(otherTables.begin(), otherTables.end(), stem) !=
                            otherTables.end();
    if (own && !anotherTables) out.push_back(ntx);
  }
  return out;
}

FreeTable::FreeTable(const std::filesystem::path& directory, const std::string& fileName,
                     const FreeTableOptions& options)
    : exclusive_(options.exclusive) {
  const auto dbfPath = locate(directory, fileName);
  // The lock is taken before anything is read from the table and held until close(), so the index
  // checks below see a table that no other program honouring the lock is changing.
  lock_.emplace(lockTableFile(dbfPath, exclusive_));
  std::error_code ec;
  const auto perms = std::filesystem::status(dbfPath, ec).permissions();
  // A file without write permission (a read-only copy of an export) is only read, even by a
  // user the system would let write it; a writable one that cannot be opened so is read too.
  const bool writable = (perms & std::filesystem::perms::owner_write) != std::filesystem::perms::none;
  try {
    table_ = std::make_unique<DosTable>(dbfPath, writable, options.codePage);
  } catch (const Error& e) {
    // Only a failure to open is tried again for reading. A missing memo file has the same code,
    // and the second attempt reports it again.
    if (!writable || e.code() != code::FileCannotBeOpened) throw;
    table_ = std::make_unique<DosTable>(dbfPath, false, options.codePage);
  }
  for (const auto& ntx : indexFilesOf(dbfPath)) openIndex(ntx);
  for (const auto& extra : options.extraIndexes) {
    const auto found = findFileNoCase(directory, extra);
    if (!found)
      throw Error(code::FileCannotBeOpened,
                  "index " + (directory / extra).string() + " does not exist",
                  (directory / extra).string());
    openIndex(*found);
  }
}

FreeTable::~FreeTable() {
  try {
    close();
  } catch (...) {
    // A destructor cannot report; the out-of-date index is found and rebuilt by the next open.
  }
}

void FreeTable::openIndex(const std::filesystem::path& ntx) {
  std::unique_ptr<NtxFile> file;
  std::optional<std::string> problem;
  std::string expression;
  try {
    file = std::make_unique<NtxFile>(ntx);
    expression = file->header().expression;
    // These indexes are refused in both modes, since a rebuild from the key expression alone would
    // lose those properties.
    if (file->header().unique || file->header().descend || !file->header().forExpression.empty())
      throw Error(code::IndexExpressionUnsupported,
                  "index " + ntx.string() + " uses UNIQUE, DESCEND or FOR, which are not supported",
                  ntx.string());
  } catch (const NtxDamage& e) {
    problem = e.what();
  }
  if (problem) {
    const auto recovered = NtxFile::recoverExpression(ntx);
    // Exclusive mode goes on with a damaged index only if its key expression can still be read,
    // because reindex() needs it.
    if (!exclusive_ || !recovered)
      throw Error(code::IndexMustBeRebuilt,
                  "index " + ntx.string() + " must be rebuilt: " + *problem +
                      (exclusive_ ? " (and its key expression cannot be read to rebuild it)" : ""),
                  ntx.string());
    expression = *recovered;
  }
  KeyExpression expr(expression, table_->fields(), table_->codePage());
  IndexVerdict verdict;
  if (problem)
    verdict.problem = problem;
  else
    verdict = checkIndex(*file, expr, *table_);
  if (verdict.problem && !exclusive_)
    throw Error(code::IndexMustBeRebuilt,
                "index " + ntx.string() + " must be rebuilt: " + *verdict.problem, ntx.string());
  Index index{ntx, ntx.stem().string(), std::move(expr), verdict.collation, nullptr,
              verdict.problem, false};
  // An index with a problem keeps no open file; its entry holds the problem text, which makes
  // indexFile() refuse it until reindex() has rebuilt it.
  if (!verdict.problem) index.file = std::move(file);
  indexes_.push_back(std::move(index));
}

void FreeTable::close() {
  // Makes a second call harmless, as when the destructor runs after an explicit close().
  if (!table_) return;
  for (auto& index : indexes_)
    if (index.outOfDate && !index.stale) rebuild(index);
  table_->flush();
  indexes_.clear();
  table_.reset();
  // The lock goes last, so no other program gets in before the indexes are written and the files
  // closed.
  lock_.reset();
}

void FreeTable::rebuild(Index& index) {
  // The old file is closed before the same path is written, then opened anew. The flags are
  // cleared only after both have succeeded, so an index that was stale or out of date stays marked
  // after a failure.
  index.file.reset();
  writeIndex(index.path, *table_, index.expression, index.collation);
  index.file = std::make_unique<NtxFile>(index.path);
  index.outOfDate = false;
  index.stale.reset();
}

NtxFile& FreeTable::indexFile(int i) {
  Index& index = indexes_.at(i);
  if (index.stale)
    throw Error(code::IndexMustBeRebuilt,
                "index " + index.path.string() + " must be rebuilt: " + *index.stale,
                index.path.string());
  // Rebuilding on demand lets any number of appends and updates cost one rebuild. The returned
  // reference is valid only until the next rebuild of this index.
  if (index.outOfDate) {
    table_->flush();
    rebuild(index);
  }
  return *index.file;
}

std::int64_t FreeTable::liveRecordCount() {
  // Counted once and then kept up to date by append() and setDeleted(); update() leaves the
  // deletion flag alone.
  if (!liveCount_) {
    const std::uint32_t n = table_->recordCount();
    const int length = table_->file().recordLength();
    constexpr std::uint32_t kChunk = 512;
    std::string buffer;
    std::int64_t live = 0;
    for (std::uint32_t first = 1; first <= n; first += kChunk) {
      // The last chunk may be shorter: with 1000 records the second one starts at 513 and has 488.
      const std::uint32_t count = std::min(kChunk, n - first + 1);
      buffer.resize(std::size_t{count} * length);
      table_->file().readRecords(first, count, buffer.data());
      for (std::uint32_t i = 0; i < count; ++i) {
        const char flag = buffer[std::size_t{i} * length];
        if (flag != ' ' && flag != '*')
          table_->file().damaged("the deletion flag is neither ' ' nor '*'", first + i);
        if (flag == ' ') ++live;
      }
    }
    liveCount_ = live;
  }
  return *liveCount_;
}

void FreeTable::markOutOfDate() {
  // Every index is marked, even when an update touches none of its key fields.
  for (auto& index : indexes_) index.outOfDate = true;
}

std::uint32_t FreeTable::append(const std::vector<Value>& values) {
  const std::uint32_t recno = table_->append(values);
  markOutOfDate();
  if (liveCount_) ++*liveCount_;
  return recno;
}

void FreeTable::update(std::uint32_t recno, const std::vector<Value>& values,
                       const std::vector<bool>& changed) {
  table_->update(recno, values, changed);
  markOutOfDate();
}

void FreeTable::setDeleted(std::uint32_t recno, bool deleted) {
  std::string raw;
  table_->read(recno, raw);
  // Besides saving a write, this keeps the live count right: deleting a record twice would
  // otherwise subtract it twice.
  if (DosTable::isDeleted(raw) == deleted) return;
  table_->setDeleted(recno, deleted);
  // Deleted records keep their keys, so the indexes stay as they are.
  if (liveCount_) *liveCount_ += deleted ? -1 : 1;
}

void FreeTable::reindex() {
  if (!exclusive_)
    throw Error(code::CursorState,
                "table " + path().string() + " must be open exclusively to be reindexed",
                path().string());
  table_->flush();
  for (auto& index : indexes_) {
    // A stale index is rebuilt in the order its readable keys show; a sound one keeps its own.
    if (index.stale)
      index.collation =
          rebuildCollationOf(index.path, index.expression.type(), table_->codePage());
    rebuild(index);
  }
}

void FreeTable::create(const std::filesystem::path& directory, const std::string& fileName,
                       const std::vector<FieldDef>& fields, platform::CodePage cp) {
  std::vector<DbfField> dbfFields;
  for (const auto& f : fields) {
    DbfField d = dbfFieldOf(f);
    for (const auto& other : dbfFields)
      if (other.name == d.name)
        throw Error(code::InvalidTableDefinition, "field " + d.name + " is declared twice",
                    d.name);
    dbfFields.push_back(d);
  }
  if (dbfFields.empty())
    throw Error(code::InvalidTableDefinition, "a table needs at least one field", fileName);
  const auto path = directory / withExtension(fileName);
  // The lookup ignores case, so "cale.dbf" is refused when "CALE.DBF" exists, even where the file
  // system would allow both.
  if (findFileNoCase(directory, withExtension(fileName)))
    throw Error(code::ObjectExists, "table " + path.string() + " already exists", path.string());
  DosTable::create(path, dbfFields, cp);
}

void FreeTable::remove(const std::filesystem::path& directory, const std::string& fileName) {
  const auto dbfPath = locate(directory, fileName);
  // Holding the exclusive lock while deleting keeps others from opening it meanwhile.
  auto lock = lockTableFile(dbfPath, true);
  std::vector<std::filesystem::path> files = indexFilesOf(dbfPath);
  const auto memo = DosTable::memoPathOf(dbfPath);
  std::error_code ec;
  if (std::filesystem::exists(memo, ec)) files.push_back(memo);
  // The .dbf goes last: if another file cannot be deleted, locate() still finds the table and
  // remove() can be called again.
  files.push_back(dbfPath);
  for (const auto& f : files) {
    // A file that is already gone gives false without an error and counts as deleted.
    if (!std::filesystem::remove(f, ec) && ec)
      throw Error(code::DosFileWriteFailed, "file " + f.string() + " cannot be deleted: " +
                                                ec.message(),
                  f.string());
  }
}

}  // namespace engine::dbf
