/*
 * Adds, finds and lists the rows of _dd_routines. The name alone is the primary key, so a
 * procedure and a function cannot share one.
 */
#include "engine/store/catalog_routines.h"

#include "engine/store/sqlite.h"

namespace engine::store {

void insertRoutine(sqlite3* db, const RoutineRecord& r) {
  Statement s(db,
              "INSERT INTO _dd_routines (name, kind, params, return_type, body) "
              "VALUES (?, ?, ?, ?, ?)");
  s.bindAll({r.name, r.kind, r.params, r.returnType, r.body});
  s.run();
}

std::optional<RoutineRecord> findRoutine(sqlite3* db, const std::string& name,
                                         const std::string& kind) {
  // ?2 is bound once and used twice: an empty kind makes the first test true and lets either kind
  // through. The kind column is not NOCASE, so "Procedure" would find nothing where "procedure"
  // does.
  Statement s(db,
              "SELECT name, kind, params, return_type, body FROM _dd_routines "
              "WHERE name = ?1 AND (?2 = '' OR kind = ?2)");
  s.bindAll({name, kind});
  if (!s.step()) return std::nullopt;
  return RoutineRecord{s.columnText(0), s.columnText(1), s.columnText(2), s.columnText(3),
                       s.columnText(4)};
}

std::vector<std::string> routineNames(sqlite3* db, const std::string& kind) {
  // Sorted without regard to case, by the name column's own collation.
  Statement s(db, "SELECT name FROM _dd_routines WHERE kind = ? ORDER BY name");
  s.bind(1, kind);
  std::vector<std::string> out;
  while (s.step()) out.push_back(s.columnText(0));
  return out;
}

}  // namespace engine::store
