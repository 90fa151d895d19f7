#include "engine/dbf/dbf_vtab.h"

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "engine/base/error.h"
#include "engine/base/sqlite_value.h"
#include "engine/dbf/dos_table.h"
#include "engine/dbf/file_lookup.h"
#include "engine/dbf/free_table.h"
#include "engine/store/sqlite.h"
#include "platform/filelock.h"

namespace engine::dbf {
namespace {

constexpr const char* kModuleName = "brv_dbf";

struct Table : sqlite3_vtab {
  std::filesystem::path path;
  platform::CodePage codePage = platform::CodePage::Cp852;
  std::vector<DbfField> fields;
};

struct Scan : sqlite3_vtab_cursor {
  std::optional<platform::FileLock> lock;
  std::unique_ptr<DosTable> table;
  std::uint32_t recno = 0;
  std::uint32_t last = 0;  // the last record this scan may visit
  std::string raw;
};

// The text of a module argument: 'quoted' with '' for a quote, as sqlite3_mprintf's %Q makes.
std::string unquote(const char* arg) {
  std::string s(arg);
  if (s.size() >= 2 && s.front() == '\'' && s.back() == '\'') {
    std::string out;
    for (std::size_t i = 1; i + 1 < s.size(); ++i) {
      out += s[i];
      if (s[i] == '\'' && s[i + 1] == '\'') ++i;
    }
    return out;
  }
  return s;
}

std::string quoteIdentifier(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    out += c;
    if (c == '"') out += '"';
  }
  return out + "\"";
}

// The message SQLite carries for a failure: an engine error keeps its code as the marker
// the statement's caller turns back into that code, so a damaged file gives the same error
// through SQL as through the table component.
std::string sqliteMessage(const std::exception& e) {
  if (const auto* error = dynamic_cast<const Error*>(&e))
    return store::markedMessage(error->code(), error->what());
  return e.what();
}

void setError(sqlite3_vtab* vtab, const std::exception& e) {
  sqlite3_free(vtab->zErrMsg);
  vtab->zErrMsg = sqlite3_mprintf("%s", sqliteMessage(e).c_str());
}

int connect(sqlite3* db, void*, int argc, const char* const* argv, sqlite3_vtab** out,
            char** error) {
  if (argc < 4) {
    *error = sqlite3_mprintf("%s needs the path of a .dbf file", kModuleName);
    return SQLITE_ERROR;
  }
  auto table = std::make_unique<Table>();
  table->path = unquote(argv[3]);
  if (argc > 4) {
    const auto cp = platform::codePageFromName(unquote(argv[4]));
    if (!cp) {
      *error = sqlite3_mprintf("unknown code page %s", argv[4]);
      return SQLITE_ERROR;
    }
    table->codePage = *cp;
  }
  try {
    DosTable dos(table->path, false, table->codePage);
    table->fields = dos.fields();
    table->codePage = dos.codePage();
  } catch (const std::exception& e) {
    *error = sqlite3_mprintf("%s", sqliteMessage(e).c_str());
    return SQLITE_ERROR;
  }
  std::string schema = "CREATE TABLE x(";
  for (std::size_t i = 0; i < table->fields.size(); ++i) {
    const DbfField& f = table->fields[i];
    const char* type = f.type == 'N' || f.type == 'F' ? (f.decimals ? "REAL" : "INTEGER")
                       : f.type == 'L'                ? "INTEGER"
                                                      : "TEXT";
    schema += (i ? ", " : "") + quoteIdentifier(f.name) + " " + type;
  }
  schema += ")";
  const int rc = sqlite3_declare_vtab(db, schema.c_str());
  if (rc != SQLITE_OK) {
    *error = sqlite3_mprintf("%s", sqlite3_errmsg(db));
    return rc;
  }
  *out = table.release();
  return SQLITE_OK;
}

int disconnect(sqlite3_vtab* vtab) {
  delete static_cast<Table*>(vtab);
  return SQLITE_OK;
}

// Plan 1 reads the one record a "rowid = ?" names; plan 0 scans the table.
int bestIndex(sqlite3_vtab*, sqlite3_index_info* info) {
  for (int i = 0; i < info->nConstraint; ++i) {
    const auto& c = info->aConstraint[i];
    if (c.usable && c.iColumn == -1 && c.op == SQLITE_INDEX_CONSTRAINT_EQ) {
      info->aConstraintUsage[i].argvIndex = 1;
      info->aConstraintUsage[i].omit = 1;
      info->idxNum = 1;
      info->estimatedCost = 1;
      info->estimatedRows = 1;
      info->idxFlags = SQLITE_INDEX_SCAN_UNIQUE;
      return SQLITE_OK;
    }
  }
  info->idxNum = 0;
  info->estimatedCost = 1e6;
  return SQLITE_OK;
}

int open(sqlite3_vtab*, sqlite3_vtab_cursor** out) {
  *out = new Scan();
  return SQLITE_OK;
}

int close(sqlite3_vtab_cursor* cursor) {
  delete static_cast<Scan*>(cursor);
  return SQLITE_OK;
}

// Moves to the first live record after `scan->recno`.
int advance(Scan* scan) {
  Table* table = static_cast<Table*>(scan->pVtab);
  try {
    while (++scan->recno <= scan->last) {
      scan->table->read(scan->recno, scan->raw);
      if (!DosTable::isDeleted(scan->raw)) return SQLITE_OK;
    }
  } catch (const std::exception& e) {
    setError(table, e);
    return SQLITE_ERROR;
  }
  return SQLITE_OK;
}

int filter(sqlite3_vtab_cursor* cursor, int plan, const char*, int argc, sqlite3_value** argv) {
  auto* scan = static_cast<Scan*>(cursor);
  Table* table = static_cast<Table*>(cursor->pVtab);
  try {
    if (!scan->table) {
      scan->lock.emplace(lockTableFile(table->path, false));
      // Opened per scan, so that each query sees the table as it is now.
      scan->table = std::make_unique<DosTable>(table->path, false, table->codePage);
    }
  } catch (const std::exception& e) {
    setError(table, e);
    return SQLITE_ERROR;
  }
  scan->recno = 0;
  scan->last = scan->table->recordCount();
  if (plan == 1 && argc == 1) {
    // One record: start just before it and stop after it (none for a rowid out of range).
    const sqlite3_int64 wanted = sqlite3_value_type(argv[0]) == SQLITE_INTEGER
                                     ? sqlite3_value_int64(argv[0])
                                     : 0;
    if (wanted < 1 || wanted > scan->last) {
      scan->recno = scan->last + 1;
      return SQLITE_OK;
    }
    scan->recno = static_cast<std::uint32_t>(wanted - 1);
    scan->last = static_cast<std::uint32_t>(wanted);
  }
  return advance(scan);
}

int next(sqlite3_vtab_cursor* cursor) { return advance(static_cast<Scan*>(cursor)); }

int eof(sqlite3_vtab_cursor* cursor) {
  auto* scan = static_cast<Scan*>(cursor);
  return scan->recno > scan->last;
}

int column(sqlite3_vtab_cursor* cursor, sqlite3_context* context, int i) {
  auto* scan = static_cast<Scan*>(cursor);
  try {
    sqlite::setResult(context, scan->table->value(scan->raw, i, scan->recno));
  } catch (const std::exception& e) {
    sqlite3_result_error(context, sqliteMessage(e).c_str(), -1);
  }
  return SQLITE_OK;
}

int rowid(sqlite3_vtab_cursor* cursor, sqlite3_int64* out) {
  *out = static_cast<Scan*>(cursor)->recno;
  return SQLITE_OK;
}

const sqlite3_module kModule = {
    /* iVersion */ 0,
    /* xCreate */ connect,
    /* xConnect */ connect,
    /* xBestIndex */ bestIndex,
    /* xDisconnect */ disconnect,
    /* xDestroy */ disconnect,
    /* xOpen */ open,
    /* xClose */ close,
    /* xFilter */ filter,
    /* xNext */ next,
    /* xEof */ eof,
    /* xColumn */ column,
    /* xRowid */ rowid,
    /* xUpdate */ nullptr,
    /* xBegin */ nullptr,
    /* xSync */ nullptr,
    /* xCommit */ nullptr,
    /* xRollback */ nullptr,
    /* xFindFunction */ nullptr,
    /* xRename */ nullptr,
    /* xSavepoint */ nullptr,
    /* xRelease */ nullptr,
    /* xRollbackTo */ nullptr,
    /* xShadowName */ nullptr,
};

}  // namespace

void registerFreeTableModule(sqlite3* db) {
  // A second registration on the same connection would replace the module under tables
  // already using it; the first one stays.
  sqlite3_stmt* probe = nullptr;
  const bool known =
      sqlite3_prepare_v2(db, "SELECT 1 FROM pragma_module_list WHERE name = 'brv_dbf'", -1,
                         &probe, nullptr) == SQLITE_OK &&
      sqlite3_step(probe) == SQLITE_ROW;
  sqlite3_finalize(probe);
  if (known) return;
  if (sqlite3_create_module_v2(db, kModuleName, &kModule, nullptr, nullptr) != SQLITE_OK)
    throw Error(code::SqlError, std::string("cannot register free tables: ") + sqlite3_errmsg(db));
}

namespace {

// Declares `file` as the temporary table `sqlName`; the error when it cannot be read. A
// damaged file keeps the code the table component gives it (7401, 7402); any other failure
// is a file SQL cannot open. %w and %Q quote the name and the path, so no file name can
// change the statement.
std::optional<Error> declareFreeTable(sqlite3* db, const std::string& sqlName,
                                      const std::filesystem::path& file, platform::CodePage cp) {
  char* sql =
      sqlite3_mprintf("CREATE VIRTUAL TABLE IF NOT EXISTS temp.\"%w\" USING brv_dbf(%Q, %Q)",
                      sqlName.c_str(), file.string().c_str(),
                      std::string(platform::codePageName(cp)).c_str());
  char* error = nullptr;
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
  sqlite3_free(sql);
  if (rc == SQLITE_OK) return std::nullopt;
  std::string message = error ? error : sqlite3_errmsg(db);
  sqlite3_free(error);
  Error carried = store::errorFromSqlite(rc, message, file.string());
  if (carried.code() != code::SqlError) return carried;  // its message names the file
  return Error(code::FileCannotBeOpened,
               "table " + file.string() + " cannot be read by SQL: " + message, file.string());
}

}  // namespace

void registerFreeTable(sqlite3* db, const std::string& sqlName, const std::filesystem::path& file,
                       platform::CodePage cp) {
  registerFreeTableModule(db);
  if (auto problem = declareFreeTable(db, sqlName, file, cp)) throw *problem;
}

std::filesystem::path freeTableFileNamed(const std::filesystem::path& directory,
                                         const std::string& name, bool byBaseName) {
  std::filesystem::path path(name);
  std::string file = path.filename().string();
  const bool hasExtension = file.size() > 4 && equalsNoCase(file.substr(file.size() - 4), ".dbf");
  if (!hasExtension) {
    if (!byBaseName || path.has_parent_path() || file.empty()) return {};
    file += ".dbf";
  }
  const std::filesystem::path folder =
      path.is_absolute() ? path.parent_path() : directory / path.parent_path();
  std::optional<std::filesystem::path> found = findFileNoCase(folder, file);
  std::error_code ec;
  if (!found || !std::filesystem::is_regular_file(*found, ec)) return {};
  return *found;
}

std::filesystem::path freeTableFile(sqlite3* db, const std::string& sqlName) {
  sqlite3_stmt* stmt = nullptr;
  std::string sql;
  if (sqlite3_prepare_v2(db, "SELECT sql FROM temp.sqlite_master WHERE type = 'table' AND name = ?",
                         -1, &stmt, nullptr) == SQLITE_OK) {
    sqlite3_bind_text(stmt, 1, sqlName.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_text(stmt, 0))
      sql = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
  }
  sqlite3_finalize(stmt);
  // The statement is the one made above and in registerFreeTables: the path is the first
  // argument of the module, quoted by %Q.
  const std::string prefix = std::string("USING ") + kModuleName + "(";
  const std::size_t at = sql.find(prefix);
  if (at == std::string::npos) return {};
  const std::size_t open = at + prefix.size();
  if (open >= sql.size() || sql[open] != '\'') return {};
  std::size_t close = open + 1;
  while (close < sql.size()) {
    if (sql[close] == '\'') {
      if (close + 1 < sql.size() && sql[close + 1] == '\'') {
        close += 2;
        continue;
      }
      break;
    }
    ++close;
  }
  if (close >= sql.size()) return {};
  return unquote(sql.substr(open, close - open + 1).c_str());
}

std::vector<std::string> registerFreeTables(sqlite3* db, const std::filesystem::path& directory,
                                            platform::CodePage cp) {
  registerFreeTableModule(db);
  std::vector<std::string> problems;
  for (const auto& dbf : filesWithExtension(directory, ".dbf")) {
    if (auto problem = declareFreeTable(db, dbf.stem().string(), dbf, cp))
      problems.push_back(problem->what());
  }
  return problems;
}

}  // namespace engine::dbf
