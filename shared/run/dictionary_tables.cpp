/*
 * Keeps the dictionary tables in one constant list and derives the import order, the reindex order
 * and the step counts from it. The import follows the order of the rows, while the reindex order
 * comes from a number in each row, so moving a row changes the first but not the second. The
 * counts are taken from the filtered lists, so they follow when a row is added.
 */
#include "shared/run/dictionary_tables.h"

#include <algorithm>

namespace runmodel {

namespace {

using enum DictionaryKind;

// Year tables that are imported come in the import's order (gates before what depends on
// them); the rest follow.
constexpr DictionaryTable kTables[] = {
    // dictionary    table      DOS code  depends on  reindex
    {Organization, "com_use", "", "", 1},
    {Organization, "cis_obd", "cobd", "", 2},
    {Organization, "cis_vyz", "", "", 3},
    {Organization, "cis_ico", "", "", 0},
    {Year, "cis_ale", "cale", "", 10},
    {Year, "cis_dod", "cdod", "", 2},
    {Year, "cis_nor", "cnor", "", 4},
    {Year, "cis_odo", "codo", "", 3},
    {Year, "cis_poh", "cpoh", "", 1},
    {Year, "cis_rok", "crok", "", 0},
    {Year, "jed_evi", "jeev", "", 16},
    {Year, "kar_evi", "kaev", "", 11},
    {Year, "kar_poh", "kapo", "kar_evi", 13},
    {Year, "kar_evs", "kaes", "kar_evi", 12},
    {Year, "nor_evi", "noev", "", 17},
    {Year, "nor_poh", "nopo", "nor_evi", 18},
    {Year, "pri_evi", "prev", "", 14},
    {Year, "pri_poh", "prpo", "pri_evi", 15},
    {Year, "vyd_evi", "vyev", "", 19},
    {Year, "vyd_poh", "vypo", "vyd_evi", 20},
    {Year, "cis_kat", "", "", 5},
    {Year, "cis_kav", "", "", 6},
    {Year, "cis_rec", "", "", 7},
    {Year, "cis_ree", "", "", 8},
    {Year, "cis_ret", "", "", 9},
};

}  // namespace

std::span<const DictionaryTable> dictionaryTables() { return kTables; }

// The rows are copies, but their string views point at literals and stay valid for the whole run.
std::vector<DictionaryTable> importedTables(DictionaryKind kind) {
  std::vector<DictionaryTable> rows;
  for (const DictionaryTable& row : kTables)
    if (row.dictionary == kind && !row.dosCode.empty()) rows.push_back(row);
  return rows;
}

std::vector<std::string> reindexedTables(DictionaryKind kind) {
  std::vector<DictionaryTable> rows;
  for (const DictionaryTable& row : kTables)
    if (row.dictionary == kind && row.reindexPosition > 0) rows.push_back(row);
  // Positions are compared within one dictionary only, as the rows are already filtered by kind.
  // The year's list starts cis_poh, cis_dod, cis_odo, although cis_ale is its first row.
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
    return a.reindexPosition < b.reindexPosition;
  });
  std::vector<std::string> names;
  for (const DictionaryTable& row : rows) names.emplace_back(row.table);
  return names;
}

// With por "01" and yy "19", kar_poh gives "k0119kapo" and cis_obd gives "k01__cobd". The row
// needs a DOS code, as those from importedTables have; otherwise the name ends after the year.
std::string dosTableName(const DictionaryTable& row, std::string_view por, std::string_view yy) {
  std::string name = "k";
  name += por;
  name += row.dictionary == Year ? yy : std::string_view("__");
  name += row.dosCode;
  return name;
}

int importStepsPerCatalogueRow() {
  const auto count = [](DictionaryKind kind) { return static_cast<int>(importedTables(kind).size()); };
  // Each 1 is a heading. With one organization table and 16 year tables imported, this makes 1 + 1
  // + 1 + 16 = 19.
  return 1 + count(Organization) + 1 + count(Year);
}

int importGaugeMaximum(int catalogueRows, bool common) {
  // Two catalogue rows with the common files give 19 * 2 + 1 + 2 = 41.
  return importStepsPerCatalogueRow() * catalogueRows + 1 + (common ? 2 : 0);
}

int reindexSteps(DictionaryKind kind) {
  // The 2 stands for connecting and disconnecting: 2 + 3 = 5 for an organization, 2 + 20 = 22 for
  // a year, where cis_rok at position 0 is not counted.
  return 2 + static_cast<int>(reindexedTables(kind).size());
}

}  // namespace runmodel
