/*
 * Stores and queries trigger definitions as rows of the _dd_triggers table, through prepared
 * statements on the caller's SQLite connection. Lookups that return whole records share one column
 * list and one row reader, so they must agree on the column order. Nothing is cached here:
 * enabling, disabling or deleting acts on the rows themselves, and later queries on the connection
 * read the changed rows.
 */
#include "engine/store/catalog_triggers.h"

#include "engine/store/sqlite.h"

namespace engine::store {

namespace {

// readTrigger picks these columns by position, so the order here and there must change together.
// The trailing blank lets callers append a WHERE clause.
constexpr const char* kColumns =
    "SELECT name, table_name, timing, event, body, no_memos, no_transaction, priority, enabled "
    "FROM _dd_triggers ";

TriggerRecord readTrigger(const Statement& s) {
  return TriggerRecord{s.columnText(0),
                       s.columnText(1),
                       static_cast<int>(s.columnInt(2)),
                       static_cast<int>(s.columnInt(3)),
                       s.columnText(4),
                       s.columnInt(5) != 0,
                       s.columnInt(6) != 0,
                       static_cast<int>(s.columnInt(7)),
                       s.columnInt(8) != 0};
}

std::vector<TriggerRecord> readTriggers(Statement& s) {
  std::vector<TriggerRecord> out;
  while (s.step()) out.push_back(readTrigger(s));
  return out;
}

}  // namespace

// The enabled field of the record is not written, so a new row takes the column's default whatever
// t.enabled says.
void insertTrigger(sqlite3* db, const TriggerRecord& t) {
  Statement s(db,
              "INSERT INTO _dd_triggers (name, table_name, timing, event, body, no_memos, "
              "no_transaction, priority) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
  s.bindAll({t.name, t.table, std::int64_t(t.timing), std::int64_t(t.event), t.body,
             std::int64_t(t.noMemos), std::int64_t(t.noTransaction), std::int64_t(t.priority)});
  s.run();
}

std::optional<TriggerRecord> findTrigger(sqlite3* db, const std::string& name) {
  Statement s(db, std::string(kColumns) + "WHERE name = ?");
  s.bind(1, name);
  if (!s.step()) return std::nullopt;
  return readTrigger(s);
}

std::vector<TriggerRecord> enabledTriggersOf(sqlite3* db, const std::string& table) {
  // rowid follows creation: a trigger created later fires later among equal priorities.
  Statement s(db, std::string(kColumns) +
                      "WHERE table_name = ? AND enabled <> 0 ORDER BY priority, rowid");
  s.bind(1, table);
  return readTriggers(s);
}

std::vector<TriggerRecord> triggersMatching(sqlite3* db, const std::optional<std::string>& name,
                                            const std::optional<std::string>& table) {
  // Each numbered parameter is used twice but bound once. With no name and the table "orders", ?1
  // is NULL, so the first condition holds for every row and only the table name filters.
  Statement s(db, std::string(kColumns) +
                      "WHERE (?1 IS NULL OR name = ?1) AND (?2 IS NULL OR table_name = ?2) "
                      "ORDER BY name");
  s.bindAll({name ? Value(*name) : Value(), table ? Value(*table) : Value()});
  return readTriggers(s);
}

std::vector<std::string> triggerNames(sqlite3* db, bool byTable) {
  Statement s(db, byTable ? "SELECT name FROM _dd_triggers ORDER BY table_name, priority, name"
                          : "SELECT name FROM _dd_triggers ORDER BY name");
  std::vector<std::string> out;
  while (s.step()) out.push_back(s.columnText(0));
  return out;
}

// The update goes by name alone; when no trigger has that name, it changes no row.
void setTriggerEnabled(sqlite3* db, const std::string& name, bool enabled) {
  Statement s(db, "UPDATE _dd_triggers SET enabled = ? WHERE name = ?");
  s.bindAll({std::int64_t(enabled), name});
  s.run();
}

void forgetTriggersOf(sqlite3* db, const std::string& table) {
  Statement s(db, "DELETE FROM _dd_triggers WHERE table_name = ?");
  s.bind(1, table);
  s.run();
}

}  // namespace engine::store
