// The referential-integrity rules of a dictionary: which parent table's key a child table's
// index refers to, what an update or delete of the parent does, and the rule's messages.
#pragma once

#include <sqlite3.h>

#include <optional>
#include <string>
#include <vector>

namespace engine::store {

struct RuleRecord {
  std::string name;
  std::string parent;
  std::string child;
  std::string tag;  // the child's index
  int updateRule = 0;
  int deleteRule = 0;
  std::string failTable;
  std::string noParentMessage;
  std::string cascadeMessage;
};

// Adds a rule; KeyViolation when the name is taken.
void insertRule(sqlite3* db, const RuleRecord& rule);
std::optional<RuleRecord> findRule(sqlite3* db, const std::string& name);
// The key expression of the rule's child index; nullopt when the index is gone.
std::optional<std::string> childKeyExpression(sqlite3* db, const RuleRecord& rule);
// Every rule's name in name order.
std::vector<std::string> ruleNames(sqlite3* db);
// The rules `table` takes part in, as parent or as child.
std::vector<std::string> rulesOfTable(sqlite3* db, const std::string& table);
void forgetRule(sqlite3* db, const std::string& name);

}  // namespace engine::store
