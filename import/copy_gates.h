// The dependency gates of a year's tables: a table whose copy depends on another's (lines on
// their documents, movements and balances on their cards) is not copied when that copy did
// not run. The import and the export check both go through here, so the check predicts the
// skips the import makes.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "shared/run/dictionary_tables.h"
#include "shared/run/run_record.h"

namespace brvimp {

class CopyGates {
 public:
  // The skip `table` gets because what it depends on did not run; nullopt when it may be
  // copied. The skip counts as a failure when that copy failed or was skipped for one.
  std::optional<runmodel::Status> skipOf(const runmodel::DictionaryTable& table) const;
  // The table's transfer ended with `status`; `ran` when its copy ran (whatever the counts).
  void ended(const runmodel::DictionaryTable& table, const runmodel::Status& status, bool ran);

 private:
  std::map<std::string, runmodel::Status, std::less<>> status_;
  std::set<std::string, std::less<>> ran_;
};

// One step of a year's tables: copies the table from `source`, or records `skip` when the gates
// hold it back, and answers whether its copy ran.
using YearTableStep = std::function<bool(const runmodel::DictionaryTable& table,
                                         const std::string& source,
                                         const std::optional<runmodel::Status>& skip)>;

// Every year table of organization `Por` and year `YY` in the import's order, through one set
// of gates; `lastStatus` is the status the step's table ended with.
void forEachYearTable(const std::string& Por, const std::string& YY, const YearTableStep& step,
                      const std::function<runmodel::Status()>& lastStatus);

}  // namespace brvimp
