// The export check of one DOS table: what BatchMoveExecute would do with it, found by running
// the import's own copy into a private scratch dictionary created from the same scripts, and,
// when that copy fails, every record the copy would refuse.
//
// The source is opened as the import opens it, except that an index that disagrees with its
// records is not rebuilt (the export is only read): it is a finding, and the table is read in
// record order through an exclusive open, as the rebuild would leave it.
#pragma once

#include <string>
#include <vector>

#include "batchmove/AdsBatchMove.h"
#include "engine/components/ads_connection.h"
#include "engine/components/ads_table.h"
#include "shared/run/run_record.h"

namespace brvimp {

struct TableCheckResult {
  // The table transfer record the import would write, with every refused record and the
  // source fields no destination field takes.
  runmodel::RunRecord transfer;
  // Whether the import's copy would run (BatchMoveExecute's result).
  bool ran = false;
  // Findings about the source beside its transfer (an index that disagrees with its records).
  std::vector<runmodel::RunRecord> findings;
};

class TableCheck {
 public:
  // `source` is the DOS table component (NTX, OEM), `destination` the one bound to the
  // scratch dictionaries; both belong to the caller.
  TableCheck(TAdsTable& source, TAdsTable& destination);

  // The transfer of `exportDir`/`OldName`.dbf into table `NewName` of the scratch dictionary
  // on `scratch`. `shownDestination` and `destinationPath` are the real destination's, as the
  // import's line and report would give them.
  TableCheckResult check(const std::string& exportDir, const std::string& OldName,
                         const std::string& NewName, TAdsConnection& scratch,
                         const std::string& shownDestination, const std::string& destinationPath);

 private:
  // Opens the source; false with `status` set when the import could not open it either.
  bool openSource(TableCheckResult& result, runmodel::Status& status);
  // Every record the copy would refuse: each value converted for its destination field as the
  // copy converts it, each row that passes appended to the scratch table (its unique indexes,
  // row checks and triggers in force) inside a transaction that is rolled back.
  std::vector<runmodel::RecordFailure> refusedRecords(TAdsConnection& scratch);

  TAdsTable& source_;
  TAdsTable& destination_;
  TAdsBatchMove copy_;
};

}  // namespace brvimp
