/*
 * Carries out a move between two tables, either handing it whole to copyTable or walking the
 * source one record at a time. For the walk, Execute picks one member function by Mode, and
 * runRecordLoop calls it for each source record between opening and closing the log tables. Writes
 * go through transferRecord, which also turns a failed destination write into a count, a log entry
 * or an abort. The source cursor is shared state: destination and log writes both read the current
 * source record, so nothing may move it within a step. parseMappings must run before the loop,
 * since fillRecord relies on the field lists it builds.
 */
#include "batchmove/AdsBatchMove.h"

#include <stdexcept>

#include "engine/base/error.h"
#include "engine/base/text.h"

namespace {

// A table passes when it has a current index and, for an ADT table (every table of a
// dictionary is one), that index is unique. DOS index files record no uniqueness the engine
// could test, so any current index of theirs passes.
bool hasUsableUniqueIndex(const TAdsTable& table) {
  if (engine::trimBlanks(table.IndexName()).empty()) return false;
  bool adt = table.TableType == ttAdsADT ||
             (table.AdsConnection && table.AdsConnection->IsDictionaryConn());
  return !adt || table.AdsIsIndexUnique();
}

}  // namespace

// Only the first "=" splits: " Naz = kNaz " gives {"Naz", "kNaz"}, and "A=B=C" gives {"A", "B=C"}.
std::pair<std::string, std::string> splitMappingLine(const std::string& line) {
  std::size_t eq = line.find('=');
  if (eq == std::string::npos) {
    std::string both(engine::trimBlanks(line));
    return {both, both};
  }
  return {std::string(engine::trimBlanks(line.substr(0, eq))),
          std::string(engine::trimBlanks(line.substr(eq + 1)))};
}

TAdsBatchMove::TAdsBatchMove() { cnLog.AdsServerTypes = "stADS_LOCAL"; }

TAdsBatchMove::~TAdsBatchMove() { closeLogTables(); }

void TAdsBatchMove::Execute() {
  // Reset ahead of the checks, so a call that fails early shows zeros and not the previous move's
  // results.
  FMovedCount = FKeyViolCount = FProblemCount = FChangedCount = 0;
  if (!Source) throw std::runtime_error("Source table not assigned");
  if (!Destination) throw std::runtime_error("Destination table not assigned");
  if (!Source->Active()) Source->Open();
  // Copy mode is left out because copyTable closes the destination itself and reopens it only if
  // it was open on entry; a free destination may not even exist yet.
  if (Mode != batCopy && !Destination->Active()) Destination->Open();

  switch (Mode) {
    case batAppend:
      parseMappings(TParseKind::ByPosition);
      runRecordLoop(&TAdsBatchMove::appendRecord);
      return;
    case batCopy:
      copyTable();
      return;
    case batUpdate:
    case batAppendUpdate:
    case batDelete:
      break;
  }
  if (!hasUsableUniqueIndex(*Source))
    throw std::runtime_error(
        "You must specify a unique index on the source table before updating records");
  if (!hasUsableUniqueIndex(*Destination))
    throw std::runtime_error(
        "You must specify a unique index on the destination table before updating records");
  parseMappings(TParseKind::ByPosition);
  if (Mode == batUpdate)
    runRecordLoop(&TAdsBatchMove::updateRecord);
  else if (Mode == batAppendUpdate)
    runRecordLoop(&TAdsBatchMove::appendOrUpdateRecord);
  else
    runRecordLoop(&TAdsBatchMove::deleteRecord);
}

void TAdsBatchMove::parseMappings(TParseKind kind) {
  if (Mappings.Count() == 0) {
    FUseMapping = false;
    return;
  }
  FUseMapping = true;
  slSourceFields.clear();
  slDestFields.clear();
  for (int i = 0; i < Mappings.Count(); ++i) {
    auto [dest, source] = splitMappingLine(Mappings[i]);
    switch (kind) {
      case TParseKind::ByPosition:
        // Resolving names here makes an unknown field fail before any record is touched. Positions
        // are kept as decimal text because the same lists hold names for the SQL copy.
        slSourceFields.push_back(std::to_string(Source->FieldByName(source).Index()));
        slDestFields.push_back(std::to_string(Destination->FieldByName(dest).Index()));
        break;
      case TParseKind::ByName:
        slSourceFields.push_back(source);
        slDestFields.push_back(dest);
        break;
      default:
        throw std::runtime_error("Invalid Parse Type");
    }
  }
}

void TAdsBatchMove::runRecordLoop(void (TAdsBatchMove::*processRecord)()) {
  try {
    openLogTables();
    Source->First();
    for (int i = 0; !Source->Eof(); ++i) {
      (this->*processRecord)();
      // Counts records visited, not moved. With RecordCount 3 the loop ends at i = 2, after the
      // third record and before stepping to a fourth.
      if (RecordCount != 0 && i + 1 == RecordCount) break;
      Source->Next();
    }
  } catch (...) {
    closeLogTables();
    throw;
  }
  closeLogTables();
}

void TAdsBatchMove::appendRecord() {
  if (transferRecord(*Destination, true)) ++FMovedCount;
}

void TAdsBatchMove::updateRecord() {
  // A source record without a match is skipped uncounted; a failed write was already counted by
  // logFailedRecord.
  if (!findDestinationRecord() || !transferRecord(*Destination, false)) return;
  if (tblChanged.Active()) transferRecord(tblChanged, true);
  ++FChangedCount;
}

void TAdsBatchMove::appendOrUpdateRecord() {
  if (findDestinationRecord())
    updateRecord();
  else
    appendRecord();
}

void TAdsBatchMove::deleteRecord() {
  if (!findDestinationRecord()) return;
  try {
    // Logged before deleting: if the log entry cannot be written, the exception skips Delete and
    // the record is handled as a problem.
    if (tblChanged.Active()) transferRecord(tblChanged, true);
    Destination->Delete();
    ++FChangedCount;
  } catch (const std::exception& e) {
    if (AbortOnProblem) throw std::runtime_error(std::string("Delete aborted: ") + e.what());
    if (tblProblem.Active()) transferRecord(tblProblem, true);
    ++FProblemCount;
  }
}

bool TAdsBatchMove::transferRecord(TAdsTable& target, bool append) {
  // Outside the try, so a failure to start the append or edit goes straight to the caller.
  append ? target.Append() : target.Edit();
  try {
    fillRecord(target);
    target.Post();
    return true;
  } catch (const std::exception& e) {
    try {
      target.Cancel();
    } catch (const std::exception&) {
      // The record failed already; that failure is the one to report.
    }
    // A failure while writing a log table ends the move.
    if (&target != Destination) throw;
    logFailedRecord(e);
    return false;
  }
}

void TAdsBatchMove::logFailedRecord(const std::exception& failure) {
  // The cast gives null for an exception that is not an engine error, which then counts as a
  // problem.
  const auto* database = dynamic_cast<const engine::Error*>(&failure);
  if (database && database->code() == engine::code::KeyViolation) {
    // Checked first, so the record that aborts the move is neither logged nor counted.
    if (AbortOnKeyViol)
      throw std::runtime_error(std::string("Move aborted due to Primary Key Violation. ") +
                               failure.what());
    if (tblKeyViol.Active()) transferRecord(tblKeyViol, true);
    ++FKeyViolCount;
    return;
  }
  if (AbortOnProblem) throw std::runtime_error(std::string("Move aborted: ") + failure.what());
  if (tblProblem.Active()) transferRecord(tblProblem, true);
  ++FProblemCount;
}

// The record written to a log table is always the current source record, field by field:
// log tables have the source's structure.
void TAdsBatchMove::fillRecord(TAdsTable& target) {
  if (&target == Destination && FUseMapping) {
    for (std::size_t i = 0; i < slDestFields.size(); ++i)
      target.Fields(std::stoi(slDestFields[i])).SetValue(
          Source->Fields(std::stoi(slSourceFields[i])).Value());
    return;
  }
  // Without mappings, fields pair by position whatever their names.
  for (int p = 0; p < Source->FieldCount(); ++p) target.Fields(p).SetValue(Source->Fields(p).Value());
}

// Index fields are paired by their place in each table's current index, not by name.
bool TAdsBatchMove::findDestinationRecord() {
  int n = Source->IndexFieldCount();
  if (n <= 1) return Destination->FindKey({Source->IndexFields(0).Value()});
  // A compound key is filled in place by place: source key ('A', '1') sets the destination's first
  // index field to 'A' and its second to '1'. Cancel drops a half-filled key.
  Destination->SetKey();
  try {
    for (int i = 0; i < n; ++i) Destination->IndexFields(i).SetValue(Source->IndexFields(i).Value());
  } catch (...) {
    Destination->Cancel();
    throw;
  }
  return Destination->GotoKey();
}
