// Copy mode: the destination is emptied and receives every source record in one engine call
// (or, with mappings, one SELECT ... INTO statement).
#include <filesystem>
#include <stdexcept>

#include "batchmove/AdsBatchMove.h"
#include "engine/base/error.h"
#include "engine/base/text.h"
#include "engine/components/ads_copy.h"
#include "engine/dbf/free_tables.h"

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

bool sameDirectory(const std::string& a, const std::string& b) {
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec);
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
      throw EADSDatabaseError(engine::code::UnusableArgument,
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
    // The mappings are checked before anything is cleared: a bad one changes nothing.
    parseMappings(TParseKind::ByName);
    if (FUseMapping) checkMappedSourceFields();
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
        // The copy's own failure is the one to report; the store undoes an unfinished
        // transaction when the connection closes, so nothing of the copy stays either way.
      }
    }
    throw;
  }
}

void TAdsBatchMove::copyContents() {
  Destination->Open();
  FCopiedContent = {};
  UNSIGNED32 result =
      AdsCopyTableContents(Source->Handle(), Destination->Handle(), ADS_COPY_ALL_RECORDS,
                           OnCopyProgress ? engine::CopyProgress([this](std::int64_t n) {
                             OnCopyProgress(static_cast<long long>(n));
                           })
                                          : engine::CopyProgress(),
                           SumCopiedContent ? &FCopiedContent : nullptr);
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

// Only real fields of the source reach the statement, and an unknown one is reported with
// the engine's field-not-found error that names it.
void TAdsBatchMove::checkMappedSourceFields() {
  for (const std::string& field : slSourceFields) Source->FieldByName(field);
}

// One SELECT ... INTO statement. It runs where the destination is, so that the rows land in
// it: on the destination's dictionary connection, reading a DOS source by its file's path;
// for a DOS destination, in the DOS source's directory, writing the destination by its path
// when it lies elsewhere. A dictionary source can be copied only into its own dictionary.
void TAdsBatchMove::copyWithSql() {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (std::size_t i = 0; i < slSourceFields.size(); ++i)
    pairs.emplace_back(slDestFields[i], slSourceFields[i]);
  std::string sourceName(engine::trimBlanks(Source->TableName));
  std::string destinationName(engine::trimBlanks(Destination->TableName));
  TAdsQuery query;
  if (onDictionary(*Destination)) {
    query.AdsConnection = Destination->AdsConnection;
    if (!onDictionary(*Source))
      sourceName = (std::filesystem::path(Source->DatabasePath()) / sourceName).string();
    else if (Source->AdsConnection->GetConnectionPath() !=
             Destination->AdsConnection->GetConnectionPath())
      throw EADSDatabaseError(engine::code::Unsupported,
                              "a copy with mappings cannot read table " + sourceName +
                                  " of another dictionary",
                              sourceName);
  } else {
    if (onDictionary(*Source))
      throw EADSDatabaseError(engine::code::Unsupported,
                              "a copy with mappings writes a DOS table only from a DOS table, "
                              "and " + sourceName + " is a dictionary table",
                              sourceName);
    if (Source->AdsConnection && Source->AdsConnection->IsConnected())
      query.AdsConnection = Source->AdsConnection;
    const std::string directory = Destination->DatabasePath();
    if (!directory.empty() && !sameDirectory(directory, Source->DatabasePath()))
      destinationName = (std::filesystem::path(directory) / destinationName).string();
  }
  query.DatabaseName = Source->DatabasePath();
  query.TableType = Source->TableType;
  query.AdsCharType = Source->AdsTableOptions.AdsCharType;
  for (const std::string& line : mappedCopyStatement(pairs, destinationName, sourceName))
    query.SQL.Add(line);
  query.Open();
  FMovedCount = query.RecordCount();
  engine::Connection* handle = query.Handle();
  query.Close();
  AdsCloseCachedTables(handle);
}
