/*
 * Carries out the shell's statements and meta-commands on one engine connection, which the
 * constructor opens and the other methods share. Statements and transaction calls go straight to
 * the session beneath the connection component. The listings and the schema text read the
 * dictionary's catalog, or the files themselves when the target is a directory. One table
 * component may stay open between calls, and both open and reindex close it before they touch
 * another.
 */
#include "tools/brvsql/engine_target.h"

#include <algorithm>
#include <stdexcept>

#include "engine/access/rights.h"
#include "engine/base/error.h"
#include "engine/base/text.h"
#include "engine/script/script_error.h"
#include "engine/store/catalog_links.h"
#include "engine/store/catalog_routines.h"
#include "engine/store/catalog_rules.h"
#include "engine/store/catalog_tables.h"
#include "engine/store/catalog_triggers.h"
#include "engine/store/catalog_users.h"
#include "engine/store/catalog_views.h"
#include "engine/store/dictionary.h"
#include "tools/brvsql/schema_text.h"

namespace brvsql {

namespace {

// Free tables of a directory are the dBASE files in it.
bool isFreeTableFile(const std::filesystem::path& p) {
  return engine::equalsIgnoreCase(p.extension().string(), ".dbf");
}

// The result points into the caller's buffer, so it is good only until the buffer changes again. A
// Numeric of length 10 with 2 decimals gives "Numeric(10, 2)". A type without a case leaves the
// buffer as it was, so a new FieldType needs a case here.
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
  // The component reads these properties when it connects, so they are set before Connect.
  connection_.ConnectPath = target.string();
  connection_.Username = user;
  connection_.Password = password;
  connection_.Connect();
}

// Members are destroyed in reverse order of declaration: openTable_ goes before connection_, to
// which it holds a pointer. Keep that order in the class.
EngineTarget::~EngineTarget() = default;

void EngineTarget::run(const std::string& statement,
                       const std::vector<std::pair<std::string, engine::Value>>& params,
                       engine::script::RowSink& sink, engine::SourcePosition start) {
  connection().runScript(statement, params, &sink, start);
}

// The statement is parsed already, so its text and start position go unused here.
void EngineTarget::runParsed(const std::string&, const engine::script::Statement& parsed,
                             const std::vector<std::pair<std::string, engine::Value>>& params,
                             engine::script::RowSink& sink, engine::SourcePosition) {
  connection().runStatement(parsed, params, &sink);
}

bool EngineTarget::scriptReturned() { return connection().scriptReturned(); }

bool EngineTarget::inTransaction() { return connection().inTransaction(); }
void EngineTarget::rollback() { connection().rollback(); }

// Gives the dictionary as a reference, so callers need no null check. On a directory it throws
// NotAllowedHere with the meta-command's name in the message.
engine::store::Dictionary& EngineTarget::dictionary(const char* command) {
  engine::store::Dictionary* d = connection().dictionary();
  if (!d) {
    throw engine::Error(engine::code::NotAllowedHere,
                        std::string(command) + " needs a dictionary, not a directory");
  }
  return *d;
}

std::vector<std::string> EngineTarget::tables() {
  if (engine::store::Dictionary* d = connection().dictionary()) return d->tableNames();
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(connection().directory())) {
    // The extension is compared without regard to case and then dropped, so ITEMS.DBF is listed as
    // ITEMS.
    if (entry.is_regular_file() && isFreeTableFile(entry.path())) {
      names.push_back(entry.path().stem().string());
    }
  }
  // A directory iterator promises no order. This sort goes by character code, which puts upper
  // case before lower case.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::pair<std::string, std::string>> EngineTarget::objects() {
  engine::store::Dictionary& d = dictionary(".objects");
  // The lists below come from the catalog unfiltered, so other users must leave here for the
  // filtered listing.
  if (!d.isAdministrator()) return objectsOfUser(d);
  sqlite3* db = d.db();
  std::vector<std::pair<std::string, std::string>> all;
  auto add = [&](const char* kind, const std::vector<std::string>& names) {
    for (const std::string& name : names) all.emplace_back(kind, name);
  };
  namespace store = engine::store;
  add("table", store::tableNames(db, false));
  add("index", store::indexNames(db));
  add("procedure", store::routineNames(db, store::kProcedureKind));
  add("function", store::routineNames(db, store::kFunctionKind));
  add("trigger", store::triggerNames(db, false));
  add("view", store::viewNames(db, false));
  add("integrity rule", store::ruleNames(db));
  add("user", store::userNames(db, true));
  std::vector<std::string> aliases;
  for (const store::LinkRecord& l : store::links(db)) aliases.push_back(l.alias);
  add("link", aliases);
  return all;
}

// A user who is not the administrator sees the tables and views he has a right on, the
// indexes of those tables and the routines he may execute: not the users, links, triggers and
// rules, which are the administrator's (the catalog itself is refused to him).
std::vector<std::pair<std::string, std::string>> EngineTarget::objectsOfUser(
    engine::store::Dictionary& d) {
  using engine::access::Privilege;
  namespace store = engine::store;
  sqlite3* db = d.db();
  // Only the property value False, in any case, turns the check off and shows everything to
  // everyone. Any other value, an empty one included, keeps the rights in force.
  const bool verify =
      !engine::equalsIgnoreCase(engine::trimBlanks(d.property("Verify_Access_Rights")), "False");
  const engine::access::Rights rights = verify ? engine::access::Rights::load(db, "main", d.user())
                                               : engine::access::Rights::all();
  // One of the four privileges on any part of the object is enough for it to be listed.
  auto usable = [&](std::string_view object) {
    for (Privilege p : {Privilege::Select, Privilege::Insert, Privilege::Update, Privilege::Delete})
      if (rights.onAnyPart(p, object)) return true;
    return false;
  };
  std::vector<std::pair<std::string, std::string>> out;
  for (const std::string& t : store::tableNames(db, false))
    if (usable(t)) out.emplace_back("table", t);
  // Index names start with their table's name and a dot: "items.byname" is judged by the rights on
  // "items". Without a dot, find gives npos and the whole name is checked.
  for (const std::string& i : store::indexNames(db))
    if (usable(std::string_view(i).substr(0, i.find('.')))) out.emplace_back("index", i);
  // The comparison below is of pointers, not of text. It works because kind is taken from these
  // same two constants.
  for (const char* kind : {store::kProcedureKind, store::kFunctionKind})
    for (const std::string& r : store::routineNames(db, kind))
      if (rights.onObject(Privilege::Execute, r))
        out.emplace_back(kind == store::kProcedureKind ? "procedure" : "function", r);
  for (const std::string& v : store::viewNames(db, false))
    if (usable(v)) out.emplace_back("view", v);
  return out;
}

namespace {

// The suffix goes between the closing parenthesis and the semicolon. A table items with id
// Integer, not nullable, and name Char(20) gives the lines "CREATE TABLE items (", "  id Integer
// NOT NULL,", "  name Char(20)" and ");". The last field gets no comma.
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

// An empty name is passed on to schemaText for a dictionary, but is refused for a directory, where
// the text is built from one table's own fields.
std::string EngineTarget::schema(const std::string& name) {
  if (!connection().dictionary()) {
    if (name.empty()) throw std::invalid_argument(".schema of a directory needs a table name");
    // A free table: its fields as the dBASE file declares them.
    TAdsTable table;
    prepareTable(table, name, false);
    table.Open();
    engine::TableDef t;
    t.name = name;
    // The handle belongs to the open table, so the fields are taken between Open and Close.
    t.fields = table.Handle()->fields();
    table.Close();
    return createTableText(t, "");
  }
  engine::store::Dictionary& d = dictionary(".schema");
  // The catalog holds the password hashes: it is the administrator's alone, as in SQL.
  if (!d.isAdministrator()) {
    throw engine::Error(engine::code::RightMissing,
                        "user " + d.user() + " may not read the dictionary's catalog (.schema)");
  }
  return schemaText(d.db(), name);
}

void EngineTarget::prepareTable(TAdsTable& t, const std::string& table, bool exclusive) {
  // The table keeps a pointer to this object's connection and so must not outlive the target.
  t.AdsConnection = &connection_;
  t.TableName = table;
  t.Exclusive = exclusive;
  // On a dictionary connection the table type and character type stay at the component's defaults.
  if (!connection_.IsDictionaryConn()) {
    // The DOS export: dBASE tables with Clipper indexes in the OEM code page.
    t.TableType = ttAdsNTX;
    t.AdsTableOptions.AdsCharType = OEM;
  }
}

// The former table is closed first, and the new one is kept only once Open has succeeded. If Open
// throws, no table is left open, neither the old one nor the new.
std::int64_t EngineTarget::open(const std::string& table, bool exclusive) {
  closeTable();
  auto t = std::make_unique<TAdsTable>();
  prepareTable(*t, table, exclusive);
  t->Open();
  openTable_ = std::move(t);
  return openTable_->RecordCount();
}

// Does nothing when no table is open, so open and reindex can call it unconditionally.
void EngineTarget::closeTable() {
  if (openTable_) {
    openTable_->Close();
    openTable_.reset();
  }
}

void EngineTarget::reindex(const std::string& table) {
  // The table held by .open may be the very one to rebuild, and would then stand in the way of the
  // exclusive open below. It is not opened again afterwards.
  closeTable();
  TAdsTable t;
  prepareTable(t, table, true);
  // Indexes built under another collator version cannot be opened as they are (5175):
  // rebuilding them is what was asked for.
  t.IndexCollationMismatch = icmReindex;
  t.Open();
  t.AdsReindex();
  t.Close();
}

}  // namespace brvsql
