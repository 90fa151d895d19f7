// Log tables of the record-by-record modes: free tables with the source's structure in a
// directory found from the source's, recreated empty by every move and closed after it.
#include <filesystem>
#include <stdexcept>

#include "batchmove/AdsBatchMove.h"
#include "engine/base/error.h"
#include "engine/base/text.h"

namespace {

std::filesystem::path asPath(const std::string& name) {
  std::string s(engine::trimBlanks(name));
  for (char& c : s)
    if (c == '\\') c = '/';
  return std::filesystem::path(s);
}

// The engine keeps ADT tables only inside dictionaries, so the log tables of an ADT source
// are DOS tables on the log directory.
TAdsTableTypes logTableType(const TAdsTable& source) {
  return source.TableType == ttAdsADT ? ttAdsNTX : source.TableType;
}

TAdsCharTypes logCharType(const TAdsTable& source) {
  return source.TableType == ttAdsADT ? OEM : source.AdsTableOptions.AdsCharType;
}

// The file of a free table: its directory and name, ".dbf" added when it has no extension.
std::filesystem::path tableFile(const std::filesystem::path& directory, const std::string& name) {
  std::filesystem::path file = directory / asPath(name);
  if (!file.has_extension()) file += ".dbf";
  std::error_code ec;
  std::filesystem::path canonical = std::filesystem::weakly_canonical(file, ec);
  return engine::toLowerAscii(ec ? file.string() : canonical.string());
}

bool onDictionaryConnection(const TAdsTable& table) {
  return table.AdsConnection && table.AdsConnection->IsDictionaryConn();
}

}  // namespace

void TAdsBatchMove::openLogTables() {
  std::string first = !ChangedTableName.empty()  ? ChangedTableName
                      : !KeyViolTableName.empty() ? KeyViolTableName
                                                  : ProblemTableName;
  if (first.empty()) return;
  std::filesystem::path directory = std::filesystem::absolute(
      std::filesystem::path(Source->DatabasePath()) / asPath(first).parent_path());
  try {
    if (cnLog.IsConnected()) cnLog.Disconnect();
    cnLog.ConnectPath = directory.lexically_normal().string();
    cnLog.Connect();
  } catch (const EADSDatabaseError& e) {
    throw std::runtime_error(std::string("Error opening log tables: ") + e.what());
  }
  if (!ChangedTableName.empty())
    openLogTable(tblChanged, ChangedTableName, "Unable to create Changed Table ");
  if (!KeyViolTableName.empty())
    openLogTable(tblKeyViol, KeyViolTableName, "Unable to create Key Violation Table ");
  if (!ProblemTableName.empty())
    openLogTable(tblProblem, ProblemTableName, "Unable to create Problem Table ");
}

void TAdsBatchMove::openLogTable(TAdsTable& table, const std::string& name, const char* what) {
  table.Close();
  table.TableType = logTableType(*Source);
  table.AdsTableOptions.AdsCharType = logCharType(*Source);
  table.TableName = asPath(name).filename().string();
  // Each move starts with an empty log table, so a name that is the source's or the
  // destination's own file would cost its records.
  std::filesystem::path file = tableFile(cnLog.GetDatabasePath(), table.TableName);
  for (const TAdsTable* t : {Source, Destination})
    if (!onDictionaryConnection(*t) && file == tableFile(t->DatabasePath(), t->TableName))
      throw std::runtime_error(what + ("the log table " + name + " is the table " +
                                       t->TableName + " of the move itself"));
  try {
    table.DeleteTable();
  } catch (const std::exception&) {
    // Most often there is none yet.
  }
  try {
    try {
      table.Open();
    } catch (const EADSDatabaseError& e) {
      if (e.ACEErrorCode() != engine::code::FileCannotBeOpened &&
          e.ACEErrorCode() != engine::code::TableNotFound)
        throw;
      createLogTable(table.TableName);
      table.Open();
    }
  } catch (const EADSDatabaseError& e) {
    throw std::runtime_error(what + std::string(e.what()));
  }
}

void TAdsBatchMove::createLogTable(const std::string& tableName) {
  try {
    TAdsTable table(&cnLog);
    table.TableName = tableName;
    table.TableType = logTableType(*Source);
    table.AdsTableOptions.AdsCharType = logCharType(*Source);
    table.FieldDefs.Assign(Source->Handle()->fields());
    table.CreateTable();
    table.Close();
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("Error creating table: ") + e.what());
  }
}

void TAdsBatchMove::closeLogTables() {
  for (TAdsTable* t : {&tblChanged, &tblKeyViol, &tblProblem})
    if (t->Active()) t->Close();
  cnLog.Disconnect();
}
