// The dictionary objects a script defines (routines, triggers, views, grants), stored in the
// catalog and read back from it through the store's catalog interface.
#include <string>
#include <vector>

#include "engine/base/error.h"
#include "engine/base/text.h"
#include "engine/connection/function_registry.h"
#include "engine/connection/rights_guard.h"
#include "engine/connection/session.h"
#include "engine/integrity/trigger_binding.h"
#include "engine/script/native_triggers.h"
#include "engine/store/catalog.h"
#include "engine/store/catalog_rights.h"
#include "engine/store/catalog_routines.h"
#include "engine/store/catalog_triggers.h"
#include "engine/store/catalog_views.h"
#include "engine/store/dictionary.h"
#include "engine/store/sqlite.h"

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
  try {
    store::insertRoutine(
        db_, {def.name, std::string(kind), serializeParams(def.params), def.returnType, def.body});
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
  std::optional<store::RoutineRecord> r = store::findRoutine(db_, name, kind);
  if (!r) return std::nullopt;
  return script::RoutineDef{r->name, parseParams(r->params), r->returnType, r->body};
}

void Session::createProcedure(const script::RoutineDef& def) {
  storeRoutine(def, store::kProcedureKind);
}

void Session::createFunction(const script::RoutineDef& def) {
  storeRoutine(def, store::kFunctionKind);
  functions_->registerStoredFunction(def);
  if (rights_) rights_->allowStoredFunction(def.name);
}

void Session::createTrigger(const script::TriggerDef& def) {
  store::Dictionary& d = requireDictionary("CREATE TRIGGER");
  if (!d.isAdministrator())
    throw Error(code::AccessDenied, "only the administrator may create triggers");
  TableDef table = d.tableDef(def.table);  // TableNotFound for an unknown table
  std::vector<std::string> columns;
  for (const FieldDef& f : table.fields) columns.push_back(f.name);
  script::checkNativeTrigger(def, columns);
  store::Savepoint sp(db_, std::string(store::kReservedPrefix) + "trigger");
  store::TriggerRecord record;
  record.name = def.name;
  record.table = table.name;
  record.timing = static_cast<int>(def.timing);
  record.event = static_cast<int>(def.event);
  record.body = def.body;
  record.noMemos = def.noMemos;
  record.noTransaction = def.noTransaction;
  record.priority = def.priority;
  try {
    store::insertTrigger(db_, record);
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
  std::optional<store::TriggerRecord> r = store::findTrigger(db_, name);
  if (!r) return nullptr;
  auto t = std::make_shared<script::StoredTrigger>();
  t->def.name = r->name;
  t->def.table = r->table;
  t->def.timing = static_cast<script::TriggerTiming>(r->timing);
  t->def.event = static_cast<script::TriggerEvent>(r->event);
  t->def.body = r->body;
  t->def.noMemos = r->noMemos;
  t->def.noTransaction = r->noTransaction;
  t->def.priority = r->priority;
  t->enabled = r->enabled;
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
      throw Error(code::UnusableArgument,
                  "view " + def.name + " names " + std::to_string(def.columns.size()) +
                      " columns, but its query returns " + std::to_string(returned),
                  def.name);
    for (const std::string& c : def.columns)
      columns += (columns.empty() ? " (" : ", ") + quoteName(c);
    columns += ")";
  }
  // The view is a barrier for the statements that read it: a query with a LIMIT is neither
  // merged into an outer query that filters, joins or groups, nor given the outer conditions
  // to test on its rows. So a user's conditions and functions only ever see the rows the view
  // yields, never the rows its own WHERE, join or EXISTS leaves out (an error message of a
  // function would otherwise quote them). The cost: an outer condition on the view's columns
  // cannot use the indexes of the tables below.
  const std::string barrier = "SELECT * FROM (\n" + def.sqliteSelect + "\n) LIMIT -1";
  store::Savepoint sp(db_, std::string(store::kReservedPrefix) + "view");
  store::exec(db_, "CREATE VIEW " + quoteName(def.name) + columns + " AS " + barrier);
  store::insertView(db_, {def.name, def.sqliteSelect, def.sourceText});
  sp.release();
  settle();
}

void Session::grant(const script::GrantDef& def) {
  store::Dictionary& d = requireDictionary("GRANT");
  if (!d.isAdministrator()) throw Error(code::AccessDenied, "only the administrator may grant");
  std::vector<std::string> columns = def.columns.empty() ? std::vector<std::string>{""}
                                                         : def.columns;
  for (const std::string& c : columns)
    store::insertGrant(db_, {def.grantee, def.object, c, toUpperAscii(def.privilege)});
  settle();
}

std::optional<script::RoutineDef> Session::findProcedure(const std::string& name) {
  std::string key = toLowerAscii(name);
  if (auto it = procedures_.find(key); it != procedures_.end()) return it->second;
  std::optional<script::RoutineDef> def = loadRoutine(name, store::kProcedureKind);
  if (def) procedures_.emplace(std::move(key), *def);  // a missing one may be created later
  return def;
}

std::optional<script::RoutineDef> Session::findFunction(const std::string& name) {
  return loadRoutine(name, store::kFunctionKind);
}

}  // namespace engine::connection
