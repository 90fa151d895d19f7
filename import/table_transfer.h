// The transfer of one DOS table into its table of a new dictionary (BatchMoveExecute): open
// the DOS table, bind the destination, copy every record with the batch move, compare the
// record counts and the content, and write one table transfer line to the protocol.
#pragma once

#include <exception>
#include <string>
#include <vector>

#include "batchmove/AdsBatchMove.h"
#include "engine/components/ads_table.h"
#include "import/import_data.h"
#include "import/import_protocol.h"
#include "import/import_view.h"
#include "shared/run/run_record.h"

namespace brvimp {

class TableTransfer {
 public:
  // The source directory is the view's dirImportText(), the text shortened in destinations
  // its dirExportText(). Each transfer is one table transfer record of the protocol.
  TableTransfer(ImportProtocol& protocol, ImportView& view, TfData& data);

  // OldName: DOS table without ".dbf"; NewName: destination table; Typ: "Com", "Ico" or
  // "Rok" (any case), the connection of the destination. True when the copy ran, whatever
  // the counts. Errors while binding the destination pass to the caller.
  bool BatchMoveExecute(const std::string& OldName, const std::string& NewName,
                        const std::string& Typ);
  // The status the last transfer ended with.
  const runmodel::Status& lastStatus() const { return lastStatus_; }
  // A transfer not run: its own record, skipped for `reason`; with `becauseOfFailure` (what
  // it depends on failed) a failure of the run.
  void skipTransfer(const std::string& OldName, const std::string& reason, bool becauseOfFailure);
  // tOld closed and pointed at the DOS export directory and Tablename + ".dbf" (the file's
  // name as it lies there, found without regard to case).
  void PathOld(const std::string& Tablename);

  // Opens T; on failure shows the message, puts its text into ErrMessage (and the engine's
  // error code, 0 for another error, into `engineCode` when given) and returns false.
  static bool fOpenTable(TAdsTable& T, std::string& ErrMessage, int* engineCode = nullptr);
  // Rebuilds T's indexes on an exclusive open; errors pass to the caller.
  static void ReindexTable(TAdsTable& T);

  // The batch-move component of the window: copy mode, no aborts, no mappings, no logs.
  TAdsBatchMove AdsBatchMove;

 private:
  std::string destinationText() const;

  ImportProtocol& protocol_;
  ImportView& view_;
  TfData& data_;
  runmodel::Status lastStatus_;
};

// The engine's error code of a failure, 0 when it is not an engine error; its message.
int engineCodeOf(const std::exception_ptr& failure);
std::string failureText(const std::exception_ptr& failure);

// The message of a copy whose counts are equal but whose content is not.
inline constexpr const char* kContentDiffers = "Obsah záznamov nesúhlasí !";
inline constexpr const char* kCountsDiffer = "Počty záznamov nesúhlasia !";
inline constexpr const char* kSourceMissing = "Pôvodný súbor neexistuje !";
inline constexpr const char* kSourceEmpty = "Pôvodný súbor je prázdny !";

}  // namespace brvimp
