#include "tools/brvsql/engine_target.h"

#include <algorithm>

#include "engine/error.h"
#include "engine/script/script_error.h"
#include "engine/store/dictionary.h"
#include "engine/store/sqlite.h"
#include "engine/text.h"

namespace brvsql {

namespace {

// Free tables of a directory are the dBASE files in it.
bool isFreeTableFile(const std::filesystem::path& p) {
  return engine::equalsIgnoreCase(p.extension().string(), ".dbf");
}

std::vector<std::pair<std::string, std::string>> catalogRows(sqlite3* db, const char* kind,
                                                             const char* sql) {
  std::vector<std::pair<std::string, std::string>> rows;
  engine::store::Statement st(db, sql);
  while (st.step()) rows.emplace_back(kind, st.columnText(0));
  return rows;
}

const char* typeText(const engine::FieldDef& f, std::string& buffer) {
  using engine::FieldType;
  switch (f.type) {
    case FieldType::Char: buffer = "Char(" + std::to_string(f.length) + ")"; break;
    case FieldType::CIChar: buffer = "CIChar(" + std::to_string(f.length) + ")"; break;
    case FieldType::Short: buffer = "Short"; break;
    case FieldType::Integer: buffer = "Integer"; break;
    case FieldType::Numeric:
      buffer = "Numeric(" + std::to_string(f.length) + ", " + std::to_string(f.decimals) + ")";
      break;
    case FieldType::Double: buffer = "Double"; break;
    case FieldType::Memo: buffer = "Memo"; break;
    case FieldType::Date: buffer = "Date"; break;
    case FieldType::Logical: buffer = "Logical"; break;
    case FieldType::Timestamp: buffer = "Timestamp"; break;
    case FieldType::AutoInc: buffer = "AutoInc"; break;
  }
  return buffer.c_str();
}

}  // namespace

EngineTarget::EngineTarget(const std::filesystem::path& target, const std::string& user,
                           const std::string& password) {
  connection_.ConnectPath = target.string();
  connection_.Username = user;
  connection_.Password = password;
  connection_.Connect();
}

EngineTarget::~EngineTarget() = default;

void EngineTarget::run(const std::string& statement,
                       const std::vector<std::pair<std::string, engine::Value>>& params,
                       engine::script::RowSink& sink) {
  connection().runScript(statement, params, &sink);
}

bool EngineTarget::inTransaction() { return connection().inTransaction(); }
void EngineTarget::rollback() { connection().rollback(); }

engine::store::Dictionary& EngineTarget::dictionary(const char* command) {
  engine::store::Dictionary* d = connection().dictionary();
  if (!d) {
    throw engine::Error(engine::script::code::NotAllowedHere,
                        std::string(command) + " needs a dictionary, not a directory");
  }
  return *d;
}

std::vector<std::string> EngineTarget::tables() {
  if (engine::store::Dictionary* d = connection().dictionary()) return d->tableNames();
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(connection().directory())) {
    if (entry.is_regular_file() && isFreeTableFile(entry.path())) {
      names.push_back(entry.path().stem().string());
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::pair<std::string, std::string>> EngineTarget::objects() {
  sqlite3* db = dictionary(".objects").db();
  std::vector<std::pair<std::string, std::string>> all;
  auto add = [&](const char* kind, const char* sql) {
    auto rows = catalogRows(db, kind, sql);
    all.insert(all.end(), rows.begin(), rows.end());
  };
  add("table", "SELECT name FROM _dd_tables ORDER BY name");
  add("index", "SELECT table_name || '.' || tag FROM _dd_indexes ORDER BY table_name, position");
  add("procedure", "SELECT name FROM _dd_routines WHERE kind = 'procedure' ORDER BY name");
  add("function", "SELECT name FROM _dd_routines WHERE kind = 'function' ORDER BY name");
  add("trigger", "SELECT name FROM _dd_triggers ORDER BY name");
  add("view", "SELECT name FROM _dd_views ORDER BY name");
  add("integrity rule", "SELECT name FROM _dd_ri_rules ORDER BY name");
  add("user", "SELECT name FROM _dd_users ORDER BY name");
  add("link", "SELECT alias FROM _dd_links ORDER BY alias");
  return all;
}

namespace {

std::string createTableText(const engine::TableDef& t, const char* suffix) {
  std::string out = "CREATE TABLE " + t.name + " (\n";
  std::string buffer;
  for (std::size_t i = 0; i < t.fields.size(); ++i) {
    const engine::FieldDef& f = t.fields[i];
    out += "  " + f.name + " " + typeText(f, buffer) + (f.canBeNull ? "" : " NOT NULL") +
           (i + 1 < t.fields.size() ? ",\n" : "\n");
  }
  return out + ")" + suffix + ";\n";
}

}  // namespace

std::string EngineTarget::schema(const std::string& name) {
  if (!connection().dictionary()) {
    // A free table: its fields as the dBASE file declares them.
    TAdsTable table;
    prepareTable(table, name, false);
    table.Open();
    engine::TableDef t;
    t.name = name;
    t.fields = table.Handle()->fields();
    table.Close();
    return createTableText(t, "");
  }
  engine::store::Dictionary& d = dictionary(".schema");
  if (d.hasTable(name)) {
    engine::TableDef t = d.tableDef(name);
    std::string out = createTableText(t, " IN DATABASE");
    for (const engine::IndexDef& ix : t.indexes) {
      out += "EXECUTE PROCEDURE sp_CreateIndex90( '" + t.name + "', '" + t.name + ".adi', '[" +
             ix.tag + "]', '" + ix.expression + "', '', " + std::to_string(ix.options) +
             ", 512, '' );\n";
    }
    return out;
  }
  // Routines, triggers and views are shown as they were written.
  struct Source {
    const char* sql;
  } sources[] = {
      {"SELECT 'CREATE ' || upper(kind) || ' ' || name || ' (' || params || ')' ||"
       " CASE WHEN return_type <> '' THEN ' RETURNS ' || return_type ELSE '' END ||"
       " char(10) || body || ';' FROM _dd_routines WHERE name = ?"},
      {"SELECT 'CREATE TRIGGER ' || name || ' ON ' || table_name || ' ' || timing || ' ' ||"
       " event || char(10) || body || ';' FROM _dd_triggers WHERE name = ?"},
      {"SELECT source_text || ';' FROM _dd_views WHERE name = ?"},
  };
  for (const Source& s : sources) {
    engine::store::Statement st(d.db(), s.sql);
    st.bind(1, name);
    if (st.step()) return st.columnText(0) + "\n";
  }
  throw engine::Error(engine::code::TableNotFound, "no table, routine, trigger or view named " + name,
                      name);
}

void EngineTarget::prepareTable(TAdsTable& t, const std::string& table, bool exclusive) {
  t.AdsConnection = &connection_;
  t.TableName = table;
  t.Exclusive = exclusive;
  if (!connection_.IsDictionaryConn()) {
    // The DOS export: dBASE tables with Clipper indexes in the OEM code page.
    t.TableType = ttAdsNTX;
    t.AdsTableOptions.AdsCharType = OEM;
  }
}

std::int64_t EngineTarget::open(const std::string& table, bool exclusive) {
  closeTable();
  auto t = std::make_unique<TAdsTable>();
  prepareTable(*t, table, exclusive);
  t->Open();
  openTable_ = std::move(t);
  return openTable_->RecordCount();
}

void EngineTarget::closeTable() {
  if (openTable_) {
    openTable_->Close();
    openTable_.reset();
  }
}

void EngineTarget::reindex(const std::string& table) {
  closeTable();
  TAdsTable t;
  prepareTable(t, table, true);
  // Indexes built under another collation are what a reindex is for: the open rebuilds them
  // instead of refusing the table.
  t.IndexCollationMismatch = icmReindex;
  t.Open();
  t.AdsReindex();
  t.Close();
}

}  // namespace brvsql
