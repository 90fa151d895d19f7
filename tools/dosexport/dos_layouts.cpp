/*
 * Gives the field layout and the name of each DOS table in the export. layoutOf() looks first
 * among the layouts written out in buildLayouts(); for a code not there it reads the fields from
 * the CREATE TABLE statement in the dictionary's creation script and keeps the result. The naming
 * functions fill a dictionary row with little more than kind and code and let
 * runmodel::dosTableName() form the name. Field order matters to the code that supplies rows,
 * since values are matched to fields by position.
 */
#include "tools/dosexport/dos_layouts.h"

#include <map>
#include <optional>
#include <regex>
#include <stdexcept>

#include "engine/base/schema.h"
#include "engine/dbf/field_codec.h"
#include "scripts/scripts.h"
#include "shared/run/dictionary_tables.h"

namespace dosexport {
namespace {

using engine::dbf::DbfField;

DbfField c(const char* name, int length) { return {name, 'C', length, 0, 0}; }
// length covers the whole number and decimals the part after the point, so 10 and 5 leave four
// digits before the point.
DbfField n(const char* name, int length, int decimals = 0) {
  return {name, 'N', length, decimals, 0};
}
DbfField m(const char* name) { return {name, 'M', 10, 0, 0}; }

// An entry holds the code, the fields in row order and the index expressions. Adding or moving a
// field here means changing the rows built in demo_content.cpp as well, because those carry no
// field names.
std::map<std::string, TableLayout> buildLayouts() {
  std::map<std::string, TableLayout> l;
  l["corg"] = {"corg", {c("ICO", 8), c("POR", 2), c("NAZ", 40), c("ROK", 4)}, {{"", "Ico+Rok"}}};
  l["cobd"] = {"cobd",
               {c("OBD", 6), c("ZOD", 50), c("KU1", 50), c("KU2", 50), n("POCZIA", 4),
                n("POCDOS", 4)},
               {{"", "Obd"}}};
  l["cale"] = {"cale", {c("RCIS", 15), c("RDAS", 1), c("ALE", 50)}, {{"", "rCis+rDas"}}};
  l["cdod"] = {"cdod", {c("DODICO", 10), c("DODNAZ", 30), c("DODDOP", 10)},
               {{"", "DodIco+DodDop"}}};
  l["cnor"] = {"cnor",
               {c("NOBD", 6), c("NVEK", 1), c("NSKU", 1), c("NNAZ", 20), n("NRAN", 6, 2),
                n("NDES", 6, 2), n("NOBE", 6, 2), n("NOLO", 6, 2), n("NVEC", 6, 2),
                n("NNOC", 6, 2)},
               {{"", "nObd+nVek+nSku"}}};
  l["codo"] = {"codo", {c("ODOCIS", 2), c("ODONAZ", 30)}, {{"", "OdoCis"}}};
  l["cpoh"] = {"cpoh", {c("POHCIS", 2), c("POHNAZ", 20)}, {{"", "PohCis"}}};
  l["crok"] = {"crok", {c("ROK", 4), n("ROZ", 16, 8), c("UPDATEREC", 13), m("INI")},
               {{"", "Rok"}}};
  // STR() pads the number on the left to a fixed width, so the text key sorts as the numbers do: "
  // 2" comes before "  10".
  l["jeev"] = {"jeev",
               {c("JDAT", 8), c("JROZ", 1), c("JSTR", 1), n("JORD", 4), n("JWEE", 4),
                c("RCIS", 15), c("RDAS", 1), c("VSA", 2), c("VSB", 2), c("VSC", 2), c("VSD", 2)},
               {{"", "jDat+jRoz+jStr+STR(jOrd,4,0)"}}};
  l["kaev"] = {"kaev", {c("KCIS", 5), c("KNAZ", 30), c("MJ", 5), c("KATCIS", 2)},
               {{"", "kCis"}, {"2", "kNaz"}}};
  // STR() repeats the width and decimals of CEN, so the price 0.6386 stands in the key as "
  // 0.63860".
  l["kapo"] = {"kapo", {c("DDAT", 8), c("KCIS", 5), n("CEN", 10, 5), n("DPOR", 4), n("POC", 9, 3)},
               {{"", "kCis+STR(Cen,10,5)"}}};
  // Filled in two steps: three fields here, then three for each of the twelve months, 39 in all.
  TableLayout kaes{"kaes", {c("KCIS", 5), n("CEN", 10, 5), n("Z00", 9, 3)},
                   {{"", "kCis+STR(Cen,10,5)"}}};
  // Within a month the order is received, issued, closing, as the kaes rows of the demo are put
  // together.
  static const char* kMonthFields[12][3] = {
      {"P01", "V01", "Z01"}, {"P02", "V02", "Z02"}, {"P03", "V03", "Z03"}, {"P04", "V04", "Z04"},
      {"P05", "V05", "Z05"}, {"P06", "V06", "Z06"}, {"P07", "V07", "Z07"}, {"P08", "V08", "Z08"},
      {"P09", "V09", "Z09"}, {"P10", "V10", "Z10"}, {"P11", "V11", "Z11"}, {"P12", "V12", "Z12"}};
  for (auto& month : kMonthFields)
    for (const char* f : month) kaes.fields.push_back(n(f, 9, 3));
  l["kaes"] = kaes;
  l["noev"] = {"noev",
               {c("NDAT", 8), c("NROZ", 1), c("NVEK", 1), c("NSKU", 1), n("PRAN", 4),
                n("PDES", 4), n("POBE", 4), n("POLO", 4), n("PVEC", 4), n("PNOC", 4)},
               {{"", "nDat+nRoz+nVek+nSku"}}};
  l["nopo"] = {"nopo",
               {c("NDAT", 8), c("NROZ", 1), c("NSTR", 1), c("RCIS", 15), c("RDAS", 1),
                n("POR", 4), n("POX", 4), n("BRU", 9, 3), c("KCIS", 5), n("SPA", 9, 3),
                n("SPB", 9, 3), n("SPC", 9, 3), n("SPD", 9, 3), n("SPO", 9, 3)},
               {{"", "nDat+nRoz+nStr+rCis+rDas+kCis"}}};
  // DOD and ZAO have eight decimals, as many as the product of a three-decimal quantity and a
  // five-decimal price can need.
  l["prev"] = {"prev",
               {c("DCIS", 4), c("DDAT", 8), c("POHCIS", 2), c("DODICO", 10), c("DODDOP", 10),
                c("VYHMEN", 40), c("DODCIS", 15), c("DODDAT", 8), n("DOD", 16, 8),
                n("ZAO", 16, 8)},
               {{"", "dCis"}}};
  l["prpo"] = {"prpo",
               {c("DCIS", 4), c("DDAT", 8), n("DPOR", 4), c("KCIS", 5), n("CEN", 10, 5),
                n("POC", 9, 3)},
               {{"", "dCis+kCis+STR(Cen,10,5)"}}};
  l["vyev"] = {"vyev",
               {c("DCIS", 4), c("DDAT", 8), c("DROZ", 1), c("POHCIS", 2), c("ODOCIS", 2),
                c("UCEL", 30), c("VYHDAT", 8), c("VYHMEN", 40), n("NAK", 1)},
               {{"", "dCis+dRoz"}}};
  l["vypo"] = {"vypo",
               {c("DCIS", 4), c("DDAT", 8), c("DROZ", 1), n("DPOR", 4), c("KCIS", 5),
                n("CEN", 10, 5), n("POC", 9, 3), n("NAK", 1)},
               {{"", "dCis+kCis+STR(Cen,10,5)"}}};
  return l;
}

// Returns null for an unknown code; layoutFromCreationScript() turns that into an exception.
const runmodel::DictionaryTable* tableOfCode(const std::string& code) {
  for (const auto& row : runmodel::dictionaryTables())
    if (row.dosCode == code) return &row;
  return nullptr;
}

std::optional<engine::FieldType> fieldType(const std::string& name) {
  // Needs the enumerators to run without gaps from 0 with AutoInc last; a type placed after it
  // would count as unknown. The comparison is case-sensitive, unlike the search for the table.
  for (int t = 0; t <= static_cast<int>(engine::FieldType::AutoInc); ++t)
    if (name == engine::typeName(static_cast<engine::FieldType>(t)))
      return static_cast<engine::FieldType>(t);
  return std::nullopt;
}

// A table the DOS module's layouts above do not know yet is exported with the fields its
// destination is created with ("CREATE TABLE name ( Field Type(n, m), ... ) IN DATABASE;" of
// its dictionary's creation script), and without index: the import pairs fields by name, so
// a new row of the table of tables and its creation SQL are all the export needs.
TableLayout layoutFromCreationScript(const std::string& code) {
  const runmodel::DictionaryTable* row = tableOfCode(code);
  if (row == nullptr) throw std::invalid_argument("no DOS table has the code " + code);
  // Kept in a named string because the match results in body refer to its characters.
  const std::string script(scripts::text(
      row->dictionary == runmodel::DictionaryKind::Year ? "qRokCreate" : "qIcoCreate"));
  // [^;] holds the match inside one statement, and the lazy *? ends it at the first ") IN
  // DATABASE;", so the brackets of the field types stay within the captured text.
  const std::regex table(
      "CREATE TABLE " + std::string(row->table) + R"( \(([^;]*?)\) IN DATABASE;)",
      std::regex::icase);
  std::smatch body;
  if (!std::regex_search(script, body, table))
    throw std::invalid_argument("no layout for the DOS table " + code + ", and its table " +
                                std::string(row->table) + " has no CREATE TABLE to take one from");
  // The groups are name, type, length and decimals, the last two optional: "Name Type(10, 5)"
  // fills all four, "Name Type" the first two. The search steps over the commas between fields.
  static const std::regex field(R"((\w+)\s+(\w+)(?:\s*\(\s*(\d+)(?:\s*,\s*(\d+))?\s*\))?)");
  TableLayout layout{code, {}, {}};
  // This copy must live through the loop, as the regex iterator refers to its characters.
  const std::string fields = body[1].str();
  for (std::sregex_iterator it(fields.begin(), fields.end(), field), end; it != end; ++it) {
    const auto type = fieldType((*it)[2].str());
    // An unknown type stops the export, so a field is not left out unnoticed.
    if (!type)
      throw std::invalid_argument("table " + std::string(row->table) + ": field " +
                                  (*it)[1].str() + " has the unknown type " + (*it)[2].str());
    engine::FieldDef def;
    def.name = (*it)[1].str();
    def.type = *type;
    // A length or decimals the script does not give reaches dbfFieldOf() as 0.
    def.length = (*it)[3].matched ? std::stoi((*it)[3].str()) : 0;
    def.decimals = (*it)[4].matched ? std::stoi((*it)[4].str()) : 0;
    layout.fields.push_back(engine::dbf::dbfFieldOf(def));
  }
  return layout;
}

}  // namespace

// The returned reference stays valid while the program runs: neither map drops an entry, and
// std::map does not move its entries on insertion. When no layout can be made, the exception
// leaves before anything is stored, so the next call tries again.
const TableLayout& layoutOf(const std::string& code) {
  static const auto layouts = buildLayouts();
  static std::map<std::string, TableLayout> fromScripts;
  if (const auto it = layouts.find(code); it != layouts.end()) return it->second;
  auto it = fromScripts.find(code);
  if (it == fromScripts.end()) it = fromScripts.emplace(code, layoutFromCreationScript(code)).first;
  return it->second;
}

const std::vector<std::string>& yearTableCodes() {
  // Built once, in the order of importedTables(), which is also the order in which writeTables()
  // in demo_content.cpp sends the tables.
  static const std::vector<std::string> codes = [] {
    std::vector<std::string> all;
    for (const auto& row : runmodel::importedTables(runmodel::DictionaryKind::Year))
      all.emplace_back(row.dosCode);
    return all;
  }();
  return codes;
}

std::string catalogueName() { return "k___corg"; }
std::string periodTableName(const std::string& por) { return organizationTableName(por, "cobd"); }
std::string organizationTableName(const std::string& por, const std::string& code) {
  runmodel::DictionaryTable row{runmodel::DictionaryKind::Organization, "", code, "", 0};
  return runmodel::dosTableName(row, por, "");
}
std::string yearTableName(const std::string& por, int year, const std::string& code) {
  // Adding 100 keeps the leading zero: 2005 gives 5 + 100 = 105, then "05". Years a hundred apart
  // get the same text.
  const std::string yy = std::to_string(year % 100 + 100).substr(1);
  runmodel::DictionaryTable row{runmodel::DictionaryKind::Year, "", code, "", 0};
  return runmodel::dosTableName(row, por, yy);
}

}  // namespace dosexport
