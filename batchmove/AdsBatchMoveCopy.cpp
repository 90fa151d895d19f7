// Copy mode: the destination is emptied and receives every source record in one engine call
// (or, with mappings, one SELECT ... INTO statement).
#include <filesystem>
#include <stdexcept>

#include "batchmove/AdsBatchMove.h"
#include "engine/components/ads_copy.h"
#include "engine/error.h"
#include "engine/text.h"

namespace {

bool onDictionary(const TAdsTable& table) {
  return table.AdsConnection && table.AdsConnection->IsDictionaryConn();
}

void raiseOnFailure(UNSIGNED32 result) {
  if (result == 0) return;
  std::string message;
  AdsGetLastError(nullptr, &message);
  throw EADSDatabaseError(static_cast<int>(result), message);
}

engine::TableType engineTableType(TAdsTableTypes type) {
  switch (type) {
    case ttAdsADT: return engine::TableType::Adt;
    case ttAdsNTX: return engine::TableType::Ntx;
    case ttAdsCDX: return engine::TableType::Cdx;
    case ttAdsVFP: return engine::TableType::Vfp;
  }
  return engine::TableType::Ntx;
}

// The engine moved the source's cursor; put it back on a record.
void resetPosition(TAdsTable& table) {
  if (table.Active()) table.First();
}

}  // namespace

std::vector<std::string> mappedCopyStatement(
    const std::vector<std::pair<std::string, std::string>>& pairs,
    const std::string& destinationTable, const std::string& sourceTable) {
  std::string list;
  for (const auto& [dest, source] : pairs) {
    // A bracketed name cannot hold "]": refuse rather than let a name end the bracket early.
    if (source.empty() || source.find_first_of("[]") != std::string::npos)
      throw EADSDatabaseError(engine::code::InvalidArgument,
                              "the source field name \"" + source + "\" cannot be copied by SQL",
                              source);
    list += (list.empty() ? "[" : ", [") + source + "] as " + engine::quoteName(dest);
  }
  return {"SELECT " + list, " INTO " + engine::quoteName(destinationTable),
          " FROM " + engine::quoteName(sourceTable)};
}

void TAdsBatchMove::copyTable() {
  const bool wasOpen = Destination->Active();
  auto restore = [&] {
    Destination->SetIndexName("");
    if (wasOpen) Destination->Open();
  };
  try {
    Destination->Close();
    if (onDictionary(*Destination))
      copyIntoDictionaryTable();
    else
      copyIntoFreeTable();
  } catch (...) {
    try {
      restore();
    } catch (const std::exception&) {
      // The copy's own failure is the one to report.
    }
    throw;
  }
  restore();
}

// A dictionary table keeps its definition: only its rows are replaced. Emptying and filling
// run in one transaction, so a copy that fails leaves the rows the table had.
void TAdsBatchMove::copyIntoDictionaryTable() {
  TAdsConnection& connection = *Destination->AdsConnection;
  const bool ownTransaction = !connection.InTransaction();
  if (ownTransaction) connection.BeginTransaction();
  try {
    // A table that cannot be emptied is reported: copying it elsewhere instead would leave
    // the destination as it was while the move looked successful.
    connection.Execute("delete from " +
                       engine::quoteName(engine::trimBlanks(Destination->TableName)));
    parseMappings(TParseKind::ByName);
    if (FUseMapping)
      copyWithSql();
    else
      copyContents();
    if (ownTransaction) connection.Commit();
  } catch (...) {
    if (ownTransaction && connection.InTransaction()) {
      try {
        connection.Rollback();
      } catch (const std::exception&) {
      }
    }
    throw;
  }
}

void TAdsBatchMove::copyContents() {
  Destination->Open();
  UNSIGNED32 result =
      AdsCopyTableContents(Source->Handle(), Destination->Handle(), ADS_COPY_ALL_RECORDS);
  resetPosition(*Source);
  raiseOnFailure(result);
  Destination->Close();
  FMovedCount = Source->RecordCount();
}

// A free destination is deleted and written anew as a copy of the source, in its own
// directory, or beside the source when it names none (never in the working directory). When
// it cannot be deleted (most often because it does not exist yet) the copy creates it, and
// refuses to overwrite a table that is still there.
void TAdsBatchMove::copyIntoFreeTable() {
  std::string directory = Destination->DatabasePath();
  if (directory.empty()) directory = Source->DatabasePath();
  const std::string name(engine::trimBlanks(Destination->TableName));
  try {
    engine::deleteFreeTable({directory, name, engineTableType(Destination->TableType),
                             Destination->AdsTableOptions.AdsCharType == OEM
                                 ? engine::CharType::Oem
                                 : engine::CharType::Ansi,
                             engine::OpenMode::Exclusive});
  } catch (const std::exception&) {
    // Not reported: the copy below creates the table or fails on the one that is in the way.
  }
  parseMappings(TParseKind::ByName);
  if (FUseMapping) {
    copyWithSql();
    return;
  }
  std::string file = (std::filesystem::path(directory) / name).string();
  UNSIGNED32 result = AdsCopyTable(Source->Handle(), ADS_COPY_ALL_RECORDS, file.c_str());
  resetPosition(*Source);
  raiseOnFailure(result);
  FMovedCount = Source->RecordCount();
}

void TAdsBatchMove::copyWithSql() {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (std::size_t i = 0; i < slSourceFields.size(); ++i) {
    // Only real fields of the source reach the statement.
    Source->FieldByName(slSourceFields[i]);
    pairs.emplace_back(slDestFields[i], slSourceFields[i]);
  }
  TAdsQuery query(Source->AdsConnection);
  query.DatabaseName = Source->DatabasePath();
  query.TableType = Source->TableType;
  query.AdsCharType = Source->AdsTableOptions.AdsCharType;
  for (const std::string& line :
       mappedCopyStatement(pairs, std::string(engine::trimBlanks(Destination->TableName)),
                           std::string(engine::trimBlanks(Source->TableName))))
    query.SQL.Add(line);
  query.Open();
  FMovedCount = query.RecordCount();
  engine::Connection* handle = query.Handle();
  query.Close();
  AdsCloseCachedTables(handle);
}
