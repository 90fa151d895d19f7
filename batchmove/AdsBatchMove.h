// TAdsBatchMove: moves the records of one table (the source) into another (the destination).
//
// Five modes. Copy hands the whole transfer to the engine in one call: the destination is
// emptied and filled with every source record. Append, update, append-or-update and delete go
// record by record, pair source and destination records by the current index of each table,
// count what happened, and can write the source records they could not move into three log
// tables (key violations, other problems, changed records) that have the source's structure.
//
// Execute raises on failure: a plain std::runtime_error with one of the component's own
// English messages, or the engine's EADSDatabaseError. Records already moved stay moved.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/components/ads_content_check.h"
#include "engine/components/ads_connection.h"
#include "engine/components/ads_query.h"
#include "engine/components/ads_table.h"

enum TBatchMode { batAppend, batAppendUpdate, batDelete, batCopy, batUpdate };

class TAdsBatchMove {
 public:
  TAdsBatchMove();
  virtual ~TAdsBatchMove();
  TAdsBatchMove(const TAdsBatchMove&) = delete;
  TAdsBatchMove& operator=(const TAdsBatchMove&) = delete;

  // Performs the move in the current Mode; the counters below hold its results.
  virtual void Execute();

  // --- settings (the tables belong to the caller)
  TAdsTable* Source = nullptr;
  TAdsTable* Destination = nullptr;
  TBatchMode Mode = batAppend;
  // Created at run time the component starts with both false; a stored form sets them.
  bool AbortOnKeyViol = false;
  bool AbortOnProblem = false;
  // At most this many source records for the record-by-record modes; 0 = all.
  int RecordCount = 0;
  // One line each: destination field name, "=", source field name; a line without "=" names
  // the same field on both sides. Assigning copies the lines.
  TStrings Mappings;
  // File names of the log tables, relative to the source's directory; empty = none.
  std::string KeyViolTableName;
  std::string ProblemTableName;
  std::string ChangedTableName;
  // Copy mode into a dictionary table: told every few thousand records how many have been
  // copied so far (a window repaints, a terminal shows the count). Empty: not told.
  std::function<void(long long copied)> OnCopyProgress;
  // Copy mode into a dictionary table: sum the records as they are stored
  // (CopiedContent), for a content check that then reads only the destination.
  bool SumCopiedContent = false;

  // --- results of the last Execute
  int MovedCount() const { return FMovedCount; }
  int KeyViolCount() const { return FKeyViolCount; }
  int ProblemCount() const { return FProblemCount; }
  int ChangedCount() const { return FChangedCount; }
  // With SumCopiedContent, the sum of the records the last copy stored.
  const TableContentSum& CopiedContent() const { return FCopiedContent; }

  // How the mappings are parsed: field positions for the record-by-record modes, names for
  // the SQL copy.
  enum class TParseKind { ByPosition, ByName };

 private:
  // Mappings (AdsBatchMove.cpp).
  void parseMappings(TParseKind kind);
  // Record-by-record modes (AdsBatchMove.cpp).
  void runRecordLoop(void (TAdsBatchMove::*processRecord)());
  void appendRecord();
  void updateRecord();
  void appendOrUpdateRecord();
  void deleteRecord();
  bool transferRecord(TAdsTable& target, bool append);
  void fillRecord(TAdsTable& target);
  void logFailedRecord(const std::exception& failure);
  bool findDestinationRecord();
  // Copy mode (AdsBatchMoveCopy.cpp).
  void copyTable();
  void copyIntoDictionaryTable();
  void copyIntoFreeTable();
  void copyContents();
  void checkMappedSourceFields();
  void copyWithSql();
  // Log tables (AdsBatchMoveLog.cpp).
  void openLogTables();
  void openLogTable(TAdsTable& table, const std::string& name, const char* what);
  void createLogTable(const std::string& tableName);
  void closeLogTables();

  TableContentSum FCopiedContent;
  int FMovedCount = 0;
  int FKeyViolCount = 0;
  int FProblemCount = 0;
  int FChangedCount = 0;
  bool FUseMapping = false;
  std::vector<std::string> slSourceFields;
  std::vector<std::string> slDestFields;
  // cnLog comes first: the log tables hold a pointer to it.
  TAdsConnection cnLog;
  TAdsTable tblProblem{&cnLog};
  TAdsTable tblKeyViol{&cnLog};
  TAdsTable tblChanged{&cnLog};
};

// The parts of one mapping line: {destination field name, source field name}.
std::pair<std::string, std::string> splitMappingLine(const std::string& line);

// The three lines of the SQL copy with mappings: {destination name, source name} pairs in
// order. Names are quoted so that none can change what the statement does.
std::vector<std::string> mappedCopyStatement(
    const std::vector<std::pair<std::string, std::string>>& pairs,
    const std::string& destinationTable, const std::string& sourceTable);
