/*
 * Keeps the referential-integrity rules in _dd_ri_rules and answers which rules touch a table. A
 * rule holds only the tag of the child's index; childKeyExpression looks the key up in _dd_indexes
 * when it is needed. The update and delete rules pass through as plain integers, with no check of
 * their values.
 */
#include "engine/store/catalog_rules.h"

#include "engine/store/sqlite.h"

namespace engine::store {

void insertRule(sqlite3* db, const RuleRecord& r) {
  Statement s(db,
              "INSERT INTO _dd_ri_rules (name, parent, child, tag, update_rule, delete_rule, "
              "fail_table, no_parent_message, cascade_failed_message) "
              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
  s.bindAll({r.name, r.parent, r.child, r.tag, std::int64_t(r.updateRule),
             std::int64_t(r.deleteRule), r.failTable, r.noParentMessage, r.cascadeMessage});
  s.run();
}

// The SELECT lists the columns in the order of RuleRecord's members, which the initializer below
// relies on.
std::optional<RuleRecord> findRule(sqlite3* db, const std::string& name) {
  Statement s(db,
              "SELECT name, parent, child, tag, update_rule, delete_rule, fail_table, "
              "no_parent_message, cascade_failed_message FROM _dd_ri_rules WHERE name = ?");
  s.bind(1, name);
  if (!s.step()) return std::nullopt;
  return RuleRecord{s.columnText(0),
                    s.columnText(1),
                    s.columnText(2),
                    s.columnText(3),
                    static_cast<int>(s.columnInt(4)),
                    static_cast<int>(s.columnInt(5)),
                    s.columnText(6),
                    s.columnText(7),
                    s.columnText(8)};
}

// Reading the expression from the index's own row means that a rule follows an index that was made
// again under the same tag with another key.
std::optional<std::string> childKeyExpression(sqlite3* db, const RuleRecord& rule) {
  Statement s(db, "SELECT expression FROM _dd_indexes WHERE table_name = ? AND tag = ?");
  s.bindAll({rule.child, rule.tag});
  if (!s.step()) return std::nullopt;
  return s.columnText(0);
}

std::vector<std::string> ruleNames(sqlite3* db) {
  Statement s(db, "SELECT name FROM _dd_ri_rules ORDER BY name");
  std::vector<std::string> out;
  while (s.step()) out.push_back(s.columnText(0));
  return out;
}

std::vector<std::string> rulesOfTable(sqlite3* db, const std::string& table) {
  // The parent and child columns are declared without NOCASE, so the collation is named here;
  // without it "orders" would miss a rule stored for "Orders". A rule whose parent and child are
  // the same table is one row and is listed once.
  Statement s(db,
              "SELECT name FROM _dd_ri_rules WHERE parent = ?1 COLLATE NOCASE "
              "OR child = ?1 COLLATE NOCASE");
  s.bind(1, table);
  std::vector<std::string> out;
  while (s.step()) out.push_back(s.columnText(0));
  return out;
}

void forgetRule(sqlite3* db, const std::string& name) {
  // Removes the rule's row alone; a name that is not there deletes nothing.
  Statement s(db, "DELETE FROM _dd_ri_rules WHERE name = ?");
  s.bind(1, name);
  s.run();
}

}  // namespace engine::store
