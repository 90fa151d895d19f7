// The dictionary objects a script defines (routines, triggers, views, grants), stored in the
// catalog and read back from it.
#include <string>
#include <vector>

#include "engine/connection/function_registry.h"
#include "engine/connection/session.h"
#include "engine/error.h"
#include "engine/integrity/trigger_binding.h"
#include "engine/script/native_triggers.h"
#include "engine/store/dictionary.h"
#include "engine/store/sqlite.h"
#include "engine/text.h"

namespace engine::connection {

namespace {

std::string serializeParams(const std::vector<script::RoutineParam>& params) {
  std::string out;
  for (const auto& p : params) out += p.name + "\t" + p.type + "\n";
  return out;
}

std::vector<script::RoutineParam> parseParams(const std::string& text) {
  std::vector<script::RoutineParam> out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    std::size_t tab = line.find('\t');
    if (tab != std::string::npos) out.push_back({line.substr(0, tab), line.substr(tab + 1)});
    start = end + 1;
  }
  return out;
}

}  // namespace

void Session::storeRoutine(const script::RoutineDef& def, const char* kind) {
  store::Dictionary& d = requireDictionary("CREATE PROCEDURE/FUNCTION");
  if (!d.isAdministrator())
    throw Error(code::AccessDenied, "only the administrator may create routines");
  store::Statement s(db_,
                     "INSERT INTO _dd_routines (name, kind, params, return_type, body) "
                     "VALUES (?, ?, ?, ?, ?)");
  s.bindAll({def.name, std::string(kind), serializeParams(def.params), def.returnType, def.body});
  try {
    s.run();
  } catch (const Error& e) {
    if (e.code() == code::KeyViolation)
      throw Error(code::ObjectExists, "routine " + def.name + " already exists", def.name);
    throw;
  }
  settle();
}

std::optional<script::RoutineDef> Session::loadRoutine(const std::string& name,
                                                       const char* kind) {
  if (!dictionary_) return std::nullopt;
  store::Statement s(db_,
                     "SELECT name, params, return_type, body FROM _dd_routines "
                     "WHERE name = ? AND kind = ?");
  s.bindAll({name, std::string(kind)});
  if (!s.step()) return std::nullopt;
  return script::RoutineDef{s.columnText(0), parseParams(s.columnText(1)), s.columnText(2),
                            s.columnText(3)};
}

void Session::createProcedure(const script::RoutineDef& def) { storeRoutine(def, "procedure"); }

void Session::createFunction(const script::RoutineDef& def) {
  storeRoutine(def, "function");
  functions_->registerStoredFunction(def);
}

void Session::createTrigger(const script::TriggerDef& def) {
  store::Dictionary& d = requireDictionary("CREATE TRIGGER");
  if (!d.isAdministrator())
    throw Error(code::AccessDenied, "only the administrator may create triggers");
  TableDef table = d.tableDef(def.table);  // TableNotFound for an unknown table
  std::vector<std::string> columns;
  for (const FieldDef& f : table.fields) columns.push_back(f.name);
  script::checkNativeTrigger(def, columns);
  store::Savepoint sp(db_, "_dd_trigger");
  store::Statement s(db_,
                     "INSERT INTO _dd_triggers (name, table_name, timing, event, body, no_memos, "
                     "no_transaction, priority) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
  s.bindAll({def.name, table.name, std::int64_t(static_cast<int>(def.timing)),
             std::int64_t(static_cast<int>(def.event)), def.body, std::int64_t(def.noMemos),
             std::int64_t(def.noTransaction), std::int64_t(def.priority)});
  try {
    s.run();
  } catch (const Error& e) {
    if (e.code() == code::KeyViolation)
      throw Error(code::ObjectExists, "trigger " + def.name + " already exists", def.name);
    throw;
  }
  integrity::bindStoredTriggers(d, table.name);  // fires in PRIORITY order
  sp.release();
  triggers_.erase(toLowerAscii(def.name));
}

// The stored trigger `name`, read from the catalog once per connection. Switching a trigger
// off drops its native trigger, so a cached definition never fires a switched-off trigger.
std::shared_ptr<const script::StoredTrigger> Session::storedTrigger(const std::string& name) {
  std::string key = toLowerAscii(name);
  if (auto it = triggers_.find(key); it != triggers_.end()) return it->second;
  store::Statement s(db_,
                     "SELECT name, table_name, timing, event, body, no_memos, no_transaction, "
                     "priority, enabled FROM _dd_triggers WHERE name = ?");
  s.bind(1, name);
  if (!s.step()) return nullptr;
  auto t = std::make_shared<script::StoredTrigger>();
  t->def.name = s.columnText(0);
  t->def.table = s.columnText(1);
  t->def.timing = static_cast<script::TriggerTiming>(s.columnInt(2));
  t->def.event = static_cast<script::TriggerEvent>(s.columnInt(3));
  t->def.body = s.columnText(4);
  t->def.noMemos = s.columnInt(5) != 0;
  t->def.noTransaction = s.columnInt(6) != 0;
  t->def.priority = static_cast<int>(s.columnInt(7));
  t->enabled = s.columnInt(8) != 0;
  s.reset();
  for (const FieldDef& f : dictionary_->tableDef(t->def.table).fields)
    t->columns.push_back(f.name);
  triggers_[key] = t;
  return t;
}

void Session::createView(const script::ViewDef& def) {
  store::Dictionary& d = requireDictionary("CREATE VIEW");
  if (!d.isAdministrator())
    throw Error(code::AccessDenied, "only the administrator may create views");
  std::string columns;
  if (!def.columns.empty()) {
    // The list renames the query's columns in order: one name for each column.
    store::Statement query(db_, def.sqliteSelect);
    std::size_t returned = static_cast<std::size_t>(query.columnCount());
    if (returned != def.columns.size())
      throw Error(code::InvalidArgument,
                  "view " + def.name + " names " + std::to_string(def.columns.size()) +
                      " columns, but its query returns " + std::to_string(returned),
                  def.name);
    for (const std::string& c : def.columns)
      columns += (columns.empty() ? " (" : ", ") + quoteName(c);
    columns += ")";
  }
  store::Savepoint sp(db_, "_dd_view");
  store::exec(db_, "CREATE VIEW " + quoteName(def.name) + columns + " AS " + def.sqliteSelect);
  store::Statement s(db_,
                     "INSERT INTO _dd_views (name, sqlite_select, source_text) VALUES (?, ?, ?)");
  s.bindAll({def.name, def.sqliteSelect, def.sourceText});
  s.run();
  sp.release();
  settle();
}

void Session::grant(const script::GrantDef& def) {
  store::Dictionary& d = requireDictionary("GRANT");
  if (!d.isAdministrator()) throw Error(code::AccessDenied, "only the administrator may grant");
  store::Statement s(db_,
                     "INSERT OR IGNORE INTO _dd_rights (grantee, object, column_name, privilege) "
                     "VALUES (?, ?, ?, ?)");
  std::vector<std::string> columns = def.columns.empty() ? std::vector<std::string>{""}
                                                         : def.columns;
  for (const std::string& c : columns) {
    s.bindAll({def.grantee, def.object, c, toUpperAscii(def.privilege)});
    s.run();
    s.reset();
  }
  settle();
}

std::optional<script::RoutineDef> Session::findProcedure(const std::string& name) {
  std::string key = toLowerAscii(name);
  if (auto it = procedures_.find(key); it != procedures_.end()) return it->second;
  std::optional<script::RoutineDef> def = loadRoutine(name, "procedure");
  if (def) procedures_.emplace(std::move(key), *def);  // a missing one may be created later
  return def;
}

std::optional<script::RoutineDef> Session::findFunction(const std::string& name) {
  return loadRoutine(name, "function");
}

}  // namespace engine::connection
