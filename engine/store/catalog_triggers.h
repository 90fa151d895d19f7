// The stored triggers of a dictionary. Timing and event are kept as the numbers of the
// dialect's TriggerTiming and TriggerEvent; `enabled` is what sp_EnableTriggers and
// sp_DisableTriggers switch.
#pragma once

#include <sqlite3.h>

#include <optional>
#include <string>
#include <vector>

namespace engine::store {

struct TriggerRecord {
  std::string name;
  std::string table;
  int timing = 0;
  int event = 0;
  std::string body;
  bool noMemos = false;
  bool noTransaction = false;
  int priority = 0;
  bool enabled = true;
};

// Adds a trigger (switched on); KeyViolation when the name is taken.
void insertTrigger(sqlite3* db, const TriggerRecord& trigger);
std::optional<TriggerRecord> findTrigger(sqlite3* db, const std::string& name);
// The switched-on triggers of `table` in firing order: by priority, then by creation.
std::vector<TriggerRecord> enabledTriggersOf(sqlite3* db, const std::string& table);
// The triggers with the name `name` and on the table `table`, either nullopt to match any, in
// name order.
std::vector<TriggerRecord> triggersMatching(sqlite3* db, const std::optional<std::string>& name,
                                            const std::optional<std::string>& table);
// Every trigger's name: in name order, or by table, priority and name when `byTable`.
std::vector<std::string> triggerNames(sqlite3* db, bool byTable);
void setTriggerEnabled(sqlite3* db, const std::string& name, bool enabled);
void forgetTriggersOf(sqlite3* db, const std::string& table);

}  // namespace engine::store
