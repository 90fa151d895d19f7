// The transfer of one DOS table into its table of a new dictionary (BatchMoveExecute): open
// the DOS table, bind the destination, copy every record with the batch move, compare the
// record counts and the content, and write one table transfer line to the protocol.
#pragma once

#include <string>
#include <vector>

#include "batchmove/AdsBatchMove.h"
#include "engine/components/ads_table.h"
#include "import/import_data.h"
#include "import/import_protocol.h"
#include "import/import_view.h"
#include "import/transfer_report.h"

namespace brvimp {

class TableTransfer {
 public:
  // The source directory is the view's dirImportText(), the text shortened in destinations
  // its dirExportText(). Every transfer is also added to `report` when given.
  TableTransfer(ImportProtocol& protocol, ImportView& view, TfData& data,
                TransferReport* report = nullptr);

  // OldName: DOS table without ".dbf"; NewName: destination table; Typ: "Com", "Ico" or
  // "Rok" (any case), the connection of the destination. True when the copy ran, whatever
  // the counts. Errors while binding the destination pass to the caller.
  bool BatchMoveExecute(const std::string& OldName, const std::string& NewName,
                        const std::string& Typ);
  // tOld closed and pointed at the DOS export directory and Tablename + ".dbf" (the file's
  // name as it lies there, found without regard to case).
  void PathOld(const std::string& Tablename);

  // Opens T; on failure shows the message, puts its text into ErrMessage and returns false.
  static bool fOpenTable(TAdsTable& T, std::string& ErrMessage);
  // Rebuilds T's indexes on an exclusive open; errors pass to the caller.
  static void ReindexTable(TAdsTable& T);

  // The batch-move component of the window: copy mode, no aborts, no mappings, no logs.
  TAdsBatchMove AdsBatchMove;

 private:
  std::string destinationText() const;
  void finishLine(long long destinationCount, const std::string& status);

  ImportProtocol& protocol_;
  ImportView& view_;
  TfData& data_;
  TransferReport* report_;
};

// The status of a copy whose counts are equal but whose content is not.
inline constexpr const char* kContentDiffers = "Chyba ! Obsah záznamov nesúhlasí !";

}  // namespace brvimp
