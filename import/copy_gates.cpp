/*
 * Decides table by table whether a year's copy may go ahead. forEachYearTable() asks the gates
 * before each step and tells them the outcome afterwards, so the table list must name a table
 * ahead of those that depend on it.
 */
#include "import/copy_gates.h"

namespace brvimp {

std::optional<runmodel::Status> CopyGates::skipOf(const runmodel::DictionaryTable& table) const {
  if (table.dependsOn.empty() || ran_.count(table.dependsOn)) return std::nullopt;
  // Lines without their documents or cards would hang in the air: not copied.
  const auto before = status_.find(table.dependsOn);
  // A skip caused by a failure counts as one itself, so the mark passes down a chain of dependent
  // tables.
  const bool becauseOfFailure = before != status_.end() && before->second.countsAsFailure();
  return runmodel::Status::skipped(
      "Neprenesené, tabuľka " + std::string(table.dependsOn) + " nebola prenesená !",
      becauseOfFailure);
}

void CopyGates::ended(const runmodel::DictionaryTable& table, const runmodel::Status& status,
                      bool ran) {
  status_[std::string(table.table)] = status;
  if (ran) ran_.insert(std::string(table.table));
}

void forEachYearTable(const std::string& Por, const std::string& YY, const YearTableStep& step,
                      const std::function<runmodel::Status()>& lastStatus) {
  CopyGates gates;
  for (const runmodel::DictionaryTable& table :
       runmodel::importedTables(runmodel::DictionaryKind::Year)) {
    const bool ran = step(table, runmodel::dosTableName(table, Por, YY), gates.skipOf(table));
    gates.ended(table, lastStatus(), ran);
  }
}

}  // namespace brvimp
