// The dependency gates of a year's tables: a table whose copy depends on another's (lines on
// their documents, movements and balances on their cards) is not copied when that copy did
// not run. The import and the export check both go through here, so the check predicts the
// skips the import makes.
#pragma once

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

}  // namespace brvimp
