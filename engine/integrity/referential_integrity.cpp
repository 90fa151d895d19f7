/*
 * Turns one rule into four native triggers on the parent and child tables and runs the cascading
 * side through an SQL function. createReferentialIntegrity resolves both keys from index
 * expressions, then stores the rule, looks for orphans and runs the SQL built by nativeTriggers
 * inside one savepoint. At run time a restricting trigger raises its error itself, while a
 * cascading one calls runCascade, which finds the rule in the catalog by name. So
 * registerCascadeFunction has to run on a connection before a cascading trigger fires there, and
 * the catalog record has to last as long as the triggers do.
 */
#include "engine/integrity/referential_integrity.h"

#include <map>
#include <memory>
#include <optional>

#include "engine/access/procedure_args.h"
#include "engine/base/error.h"
#include "engine/base/text.h"
#include "engine/store/catalog.h"
#include "engine/store/catalog_rules.h"
#include "engine/store/property_text.h"
#include "engine/store/sqlite.h"
#include "engine/store/table_ddl.h"

namespace engine::integrity {

namespace {

constexpr int kCascade = 1;
constexpr int kRestrict = 2;
constexpr const char* kCascadeFunction = "__ri_cascade";

// Splits an index expression at its semicolons, trims each piece and drops empty ones, so "A; B;"
// gives {"A", "B"}. An empty expression gives an empty vector, which createReferentialIntegrity
// refuses.
std::vector<std::string> keyFields(const std::string& expression) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // With `<=` a last round may start at size(), where substr yields an empty piece instead of
  // throwing; start then becomes size() + 1 and the loop ends.
  while (start <= expression.size()) {
    std::size_t end = expression.find(';', start);
    if (end == std::string::npos) end = expression.size();
    std::string field(trimBlanks(expression.substr(start, end - start)));
    if (!field.empty()) out.push_back(field);
    start = end + 1;
  }
  return out;
}

// The result points into `def`, so it holds only while that TableDef lives and its indexes stay
// unchanged.
const IndexDef* findIndex(const TableDef& def, const std::string& tag) {
  for (const IndexDef& i : def.indexes)
    if (equalsIgnoreCase(i.tag, tag)) return &i;
  return nullptr;
}

// "a = NEW.x AND b = NEW.y" for columns `left` of no table and `row`.`right`.
std::string keyMatch(const std::vector<std::string>& left, const std::string& row,
                     const std::vector<std::string>& right) {
  std::string out;
  // Columns are paired by position, so `right` needs at least as many entries as `left`;
  // createReferentialIntegrity makes sure both keys are equally long.
  for (std::size_t i = 0; i < left.size(); ++i)
    out += (i ? " AND " : "") + quoteName(left[i]) + " = " + row + "." + quoteName(right[i]);
  return out;
}

// The tests are joined with AND, so a single NULL in the key makes the whole condition false: such
// a child row refers to no parent and is not checked for one.
std::string keyPresent(const std::string& row, const std::vector<std::string>& key) {
  std::string out;
  for (std::size_t i = 0; i < key.size(); ++i)
    out += (i ? " AND " : "") + row + "." + quoteName(key[i]) + " IS NOT NULL";
  return out;
}

// IS NOT is used instead of <> so that a change from or to NULL counts; <> would yield NULL there
// and the trigger would stay silent. The parts are joined with OR, so a caller that adds an AND
// has to bracket the result.
std::string keyChanged(const std::vector<std::string>& key) {
  std::string out;
  for (std::size_t i = 0; i < key.size(); ++i)
    out += (i ? " OR " : "") + std::string("OLD.") + quoteName(key[i]) + " IS NOT NEW." +
           quoteName(key[i]);
  return out;
}

// Every value brings its own leading comma because the list follows the rule name in the function
// call: OLD with {A, B} gives ", OLD.A, OLD.B", with the names quoted.
std::string rowValues(const std::string& row, const std::vector<std::string>& key) {
  std::string out;
  for (const std::string& k : key) out += ", " + row + "." + quoteName(k);
  return out;
}

std::string columnList(const std::vector<std::string>& key) {
  std::string out;
  for (std::size_t i = 0; i < key.size(); ++i) out += (i ? ", " : "") + quoteName(key[i]);
  return out;
}

// parentKey[i] and childKey[i] belong together, so both vectors must have the same length. The
// name becomes part of the trigger names and is also the argument by which the cascade finds its
// rule.
struct Rule {
  std::string name, parent, child;
  std::vector<std::string> parentKey, childKey;
  int updateRule = kCascade, deleteRule = kCascade;
  std::string noParentMessage, cascadeMessage;
};

// The native triggers of a rule are named "_ri_<rule>_" and one of these.
constexpr const char* kNativeTriggerSuffixes[] = {"child_INSERT", "child_UPDATE", "parent_update",
                                                  "parent_delete"};

// Returns the CREATE TRIGGER statements without running them. The names must agree with
// kNativeTriggerSuffixes, since dropRulesOfTable finds the triggers by name alone.
std::vector<std::string> nativeTriggers(const Rule& r) {
  std::string prefix = "_ri_" + r.name + "_";
  std::string parent = quoteName(r.parent), child = quoteName(r.child);
  // `event` goes into both the trigger's name and its firing clause; `of` narrows the update form
  // to the key columns, so updates of other columns skip the parent lookup.
  auto noParent = [&](const char* event, const std::string& of) {
    return "CREATE TRIGGER " + quoteName(prefix + "child_" + event) + " BEFORE " + event + of +
           " ON " + child + " FOR EACH ROW WHEN " + keyPresent("NEW", r.childKey) +
           " AND NOT EXISTS (SELECT 1 FROM " + parent + " WHERE " +
           keyMatch(r.parentKey, "NEW", r.childKey) + ") BEGIN SELECT RAISE(ABORT, " +
           quoteLiteral(store::markedMessage(code::ParentMissing, r.noParentMessage)) +
           "); END";
  };
  // Looks for children by the parent's old key, the one they still hold. An old key containing
  // NULL matches nothing under `=`, so such a parent counts as childless.
  std::string childrenExist = "EXISTS (SELECT 1 FROM " + child + " WHERE " +
                              keyMatch(r.childKey, "OLD", r.parentKey) + ")";
  std::string restrictMessage = quoteLiteral(store::markedMessage(
      code::ChildrenExist, r.name + ": a row of " + r.parent + " that still has rows in " +
                               r.child + " cannot be changed or deleted"));
  std::vector<std::string> out = {noParent("INSERT", ""),
                                  noParent("UPDATE", " OF " + columnList(r.childKey))};
  std::string parentKeyColumns = " OF " + columnList(r.parentKey);
  // The cascade has to run AFTER the update: the parent then already holds the new key, and the
  // child's own BEFORE UPDATE trigger finds it when the cascade writes that key. Run earlier, the
  // cascade would be refused for a missing parent.
  if (r.updateRule == kCascade) {
    out.push_back("CREATE TRIGGER " + quoteName(prefix + "parent_update") + " AFTER UPDATE" +
                  parentKeyColumns + " ON " + parent + " FOR EACH ROW WHEN " +
                  keyChanged(r.parentKey) + " BEGIN SELECT " + kCascadeFunction + "(" +
                  quoteLiteral(r.name) + rowValues("OLD", r.parentKey) +
                  rowValues("NEW", r.parentKey) + "); END");
  } else {
    // The brackets around the key comparison matter for keys of several columns. AND binds tighter
    // than OR, so without them a change of the first column would be refused even when the parent
    // has no children.
    out.push_back("CREATE TRIGGER " + quoteName(prefix + "parent_update") + " BEFORE UPDATE" +
                  parentKeyColumns + " ON " + parent + " FOR EACH ROW WHEN (" +
                  keyChanged(r.parentKey) + ") AND " + childrenExist +
                  " BEGIN SELECT RAISE(ABORT, " + restrictMessage + "); END");
  }
  if (r.deleteRule == kCascade) {
    // Passes the old key only, which is how runCascade tells a delete from an update: a two-column
    // key makes 3 arguments here and 5 in the update trigger.
    out.push_back("CREATE TRIGGER " + quoteName(prefix + "parent_delete") +
                  " AFTER DELETE ON " + parent + " FOR EACH ROW BEGIN SELECT " +
                  kCascadeFunction + "(" + quoteLiteral(r.name) + rowValues("OLD", r.parentKey) +
                  "); END");
  } else {
    out.push_back("CREATE TRIGGER " + quoteName(prefix + "parent_delete") +
                  " BEFORE DELETE ON " + parent + " FOR EACH ROW WHEN " + childrenExist +
                  " BEGIN SELECT RAISE(ABORT, " + restrictMessage + "); END");
  }
  return out;
}

int ruleArgument(const access::ProcedureArgs& args, std::size_t i) {
  int rule = args.whole(i);
  if (rule != kCascade && rule != kRestrict)
    throw args.bad(i, "must be 1 (cascade) or 2 (restrict), not " + std::to_string(rule));
  return rule;
}

// ---- __ri_cascade(rule, old key..., [new key...]) -------------------------------------------

struct CascadeTarget {
  std::string child;
  std::vector<std::string> childKey;
  std::string cascadeMessage;
};

// Per-connection state of the SQL function. SQLite hands it to runCascade as user data and
// destroys it through the callback given at registration.
class CascadeFunction {
 public:
  explicit CascadeFunction(WriteNormaliser normalise) : normalise(normalise) {}
  const WriteNormaliser normalise;

  // The rule's child and message, read from the catalog once per connection.
  const CascadeTarget& target(sqlite3* db, const std::string& rule) {
    auto it = rules_.find(toLowerAscii(rule));
    if (it != rules_.end()) return it->second;
    std::optional<store::RuleRecord> stored = store::findRule(db, rule);
    std::optional<std::string> childKey;
    // childKey stays empty both when the rule is not found and when its key expression is not, so
    // either case ends in ObjectNotFound.
    if (stored) childKey = store::childKeyExpression(db, *stored);
    if (!childKey)
      throw Error(engine::code::ObjectNotFound, "integrity rule " + rule + " does not exist", rule);
    CascadeTarget t{stored->child, keyFields(*childKey), stored->cascadeMessage};
    // std::map keeps its nodes in place, so the reference handed out survives later insertions,
    // including those made by a cascade nested within this one.
    return rules_.emplace(toLowerAscii(rule), std::move(t)).first->second;
  }

 private:
  std::map<std::string, CascadeTarget> rules_;
};

// Builds one UPDATE or DELETE for the child rows that hold the old key and runs it on the same
// connection, within the statement that fired the trigger. The child's own triggers fire in turn,
// which carries a cascade on to grandchildren. An Error is turned into an SQLite result, because
// exceptions must not pass through SQLite's C frames.
void runCascade(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  auto* function = static_cast<CascadeFunction*>(sqlite3_user_data(ctx));
  sqlite3* db = sqlite3_context_db_handle(ctx);
  std::string message;
  try {
    if (argc < 2) throw Error(engine::code::UnusableArgument, "__ri_cascade: no rule named");
    std::string rule(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])));
    const CascadeTarget& t = function->target(db, rule);
    std::size_t n = t.childKey.size();
    // For a two-column key, 5 arguments are the rule, the old key and the new key, so an update; 3
    // are the rule and the old key, so a delete. Other counts are refused.
    bool update = static_cast<std::size_t>(argc) == 1 + 2 * n;
    if (!update && static_cast<std::size_t>(argc) != 1 + n)
      throw Error(engine::code::UnusableArgument, "__ri_cascade: wrong key for rule " + rule);
    std::string where;
    // Parameters 1 to n are the old key and n+1 to 2n the new one, in the order the trigger passes
    // them. With columns A and B: SET A = ?3, B = ?4 WHERE A = ?1 AND B = ?2.
    for (std::size_t i = 0; i < n; ++i)
      where += (i ? " AND " : "") + quoteName(t.childKey[i]) + " = ?" + std::to_string(i + 1);
    std::string sql;
    if (update) {
      std::string set;
      for (std::size_t i = 0; i < n; ++i)
        set += (i ? ", " : "") + quoteName(t.childKey[i]) + " = ?" + std::to_string(n + i + 1);
      // The parent's key normalised for the child's fields, as any statement's values are.
      sql = function->normalise(
          db, "UPDATE " + quoteName(t.child) + " SET " + set + " WHERE " + where);
    } else {
      sql = "DELETE FROM " + quoteName(t.child) + " WHERE " + where;
    }
    message = t.cascadeMessage;
    // Prepared on every call: a cascade is rare, and a cached statement would keep the
    // connection from closing.
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr);
    if (rc == SQLITE_OK) {
      // argv[0] is the rule name, so argv[i] falls on parameter i without an offset.
      for (int i = 1; i < argc; ++i) sqlite3_bind_value(stmt, i, argv[i]);
      rc = sqlite3_step(stmt);
    }
    if (rc != SQLITE_DONE) {
      // Copied before anything else is called, because the text belongs to the connection and a
      // later call may overwrite it. If preparing failed, stmt is still null and finalizing it
      // does nothing.
      std::string cause = sqlite3_errmsg(db);
      sqlite3_finalize(stmt);
      Error e = store::errorFromSqlite(sqlite3_extended_errcode(db), cause);
      throw Error(code::CascadeFailed, message + "\n" + e.what(), rule);
    }
    sqlite3_finalize(stmt);
    sqlite3_result_null(ctx);
  } catch (const Error& e) {
    std::string marked = store::markedMessage(e.code(), e.what());
    sqlite3_result_error(ctx, marked.c_str(), static_cast<int>(marked.size()));
    // Must follow sqlite3_result_error, which resets the result code to SQLITE_ERROR.
    sqlite3_result_error_code(ctx, SQLITE_CONSTRAINT_TRIGGER);
  }
}

}  // namespace

void dropRulesOfTable(sqlite3* db, const std::string& table) {
  for (const std::string& rule : store::rulesOfTable(db, table)) {
    // SQLite drops a table's own triggers with the table, so IF EXISTS keeps this working whether
    // or not one of the two tables is already gone.
    for (const char* suffix : kNativeTriggerSuffixes)
      store::exec(db, "DROP TRIGGER IF EXISTS " + quoteName("_ri_" + rule + "_" + suffix));
    store::forgetRule(db, rule);
  }
}

void registerCascadeFunction(sqlite3* db, WriteNormaliser normalise) {
  // The -1 admits any number of arguments, since key lengths differ between rules; runCascade
  // checks the count. SQLite owns the new object from here on and calls the deleter even when
  // registration fails, so it must not be deleted again on the error path.
  int rc = sqlite3_create_function_v2(
      db, kCascadeFunction, -1, SQLITE_UTF8, new CascadeFunction(normalise), runCascade, nullptr,
      nullptr,
      [](void* p) { delete static_cast<CascadeFunction*>(p); });
  if (rc != SQLITE_OK) store::throwSqlite(db, rc, kCascadeFunction);
}

void createReferentialIntegrity(store::Dictionary& dictionary, const std::vector<Value>& values) {
  access::ProcedureArgs args("sp_CreateReferentialIntegrity", values, 9, 9);
  if (!dictionary.isAdministrator())
    throw Error(engine::code::AccessDenied,
                "only the administrator may create referential-integrity rules");
  Rule r;
  r.name = args.text(0);
  if (!store::isValidFieldName(r.name))
    throw args.bad(0, "\"" + r.name + "\" is not a valid rule name");
  TableDef parent = dictionary.tableDef(args.text(1));
  TableDef child = dictionary.tableDef(args.text(2));
  // The names come from the definitions, not from the argument text, so the record and the
  // triggers use the same spelling.
  r.parent = parent.name;
  r.child = child.name;
  std::string tag = toUpperAscii(store::stripBrackets(args.text(3)));
  std::string parentTag = dictionary.tableProperty(parent.name, "Table_Primary_Key");
  if (parentTag.empty()) parentTag = tag;
  const IndexDef* parentIndex = findIndex(parent, parentTag);
  const IndexDef* childIndex = findIndex(child, tag);
  if (!parentIndex)
    throw Error(engine::code::ObjectNotFound,
                "rule " + r.name + ": table " + parent.name + " has no index " + parentTag, r.name);
  if (!childIndex)
    throw Error(engine::code::ObjectNotFound,
                "rule " + r.name + ": table " + child.name + " has no index " + tag, r.name);
  r.parentKey = keyFields(parentIndex->expression);
  r.childKey = keyFields(childIndex->expression);
  // Only the number of fields is compared, as the names may differ: "A;B" goes with "X;Y" but not
  // with "X". Testing the parent key for emptiness covers the child too, because the sizes must be
  // equal.
  if (r.parentKey.empty() || r.parentKey.size() != r.childKey.size())
    throw args.bad(3, "index " + tag + " of " + child.name + " and the key of " + parent.name +
                          " have different fields");
  r.updateRule = ruleArgument(args, 4);
  r.deleteRule = ruleArgument(args, 5);
  std::string failTable = args.text(6);  // accepted and kept; rows are never moved there
  r.noParentMessage = args.text(7);
  r.cascadeMessage = args.text(8);

  sqlite3* db = dictionary.db();
  // The catalog record, the orphan check and the triggers share this savepoint, which is released
  // only after all of them have succeeded.
  store::Savepoint sp(db, std::string(store::kReservedPrefix) + "ri");
  try {
    store::insertRule(db, store::RuleRecord{r.name, r.parent, r.child, tag, r.updateRule,
                                            r.deleteRule, failTable, r.noParentMessage,
                                            r.cascadeMessage});
  } catch (const Error& e) {
    // A key violation here means the rule name is taken, so it is reported that way; other errors
    // pass on unchanged.
    if (e.code() == engine::code::KeyViolation)
      throw Error(engine::code::ObjectExists, "integrity rule " + r.name + " already exists",
                  r.name);
    throw;
  }
  // The triggers see only rows written from now on, so the rows already there are tested once with
  // the same conditions as the insert trigger.
  store::Statement orphans(db, "SELECT count(*) FROM " + quoteName(r.child) + " c WHERE " +
                                   keyPresent("c", r.childKey) + " AND NOT EXISTS (SELECT 1 FROM " +
                                   quoteName(r.parent) + " WHERE " +
                                   keyMatch(r.parentKey, "c", r.childKey) + ")");
  bool hasOrphans = orphans.step() && orphans.columnInt(0) > 0;
  // Ends the query, so no read is still open when the schema changes below.
  orphans.reset();
  if (hasOrphans) throw Error(code::ParentMissing, r.noParentMessage, r.name);
  for (const std::string& sql : nativeTriggers(r)) store::exec(db, sql);
  sp.release();
  dictionary.settleFiles();
}

}  // namespace engine::integrity
