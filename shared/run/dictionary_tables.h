// The tables of the organization and year dictionaries that the programs work on, one row
// each: which DOS table the import copies into it, which table's copy it depends on, and
// where the reindex program takes it. The import's order, its gates and its gauge, the
// reindex lists and steps, the benchmarks and the demo export all derive from this table, so
// a new table is one row here.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace runmodel {

enum class DictionaryKind { Organization, Year };

struct DictionaryTable {
  DictionaryKind dictionary;
  std::string_view table;      // the table's name in its dictionary
  std::string_view dosCode;    // the DOS table's four-letter code; empty: not imported
  std::string_view dependsOn;  // the table whose copy must have run first; empty: none
  int reindexPosition;         // its place in the reindex program's order; 0: left alone
};

// Every row, imported tables in the import's order.
std::span<const DictionaryTable> dictionaryTables();

// The rows of `kind` the import fills, in the import's order.
std::vector<DictionaryTable> importedTables(DictionaryKind kind);
// The names of the tables of `kind` the reindex program rebuilds, in its order.
std::vector<std::string> reindexedTables(DictionaryKind kind);

// The DOS table's file name without extension: "k" + Por + the year's last two digits (an
// organization's table: "__") + the code. `yy` is ignored for an organization's table.
std::string dosTableName(const DictionaryTable& row, std::string_view por, std::string_view yy);

// The import's gauge: per catalogue row the organization's heading and tables, the year's
// heading and tables; one more, and two more with the common files shown.
int importStepsPerCatalogueRow();
int importGaugeMaximum(int catalogueRows, bool common);

// The reindex program's steps for one dictionary: connecting, each table, disconnecting.
int reindexSteps(DictionaryKind kind);

}  // namespace runmodel
