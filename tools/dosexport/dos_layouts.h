// The field layouts and index keys of the DOS module's export tables, as the DOS edition
// writes them: the organizations catalogue "k___corg", the period tables "k" + Por + "__cobd"
// and the tables of an organization and year, "k" + Por + YY + code (the DOS codes of the
// table of tables, shared/run/dictionary_tables).
#pragma once

#include <string>
#include <vector>

#include "engine/dbf/dbf_file.h"

namespace dosexport {

struct IndexLayout {
  std::string suffix;      // appended to the table name for the .ntx file ("" or "2")
  std::string expression;  // the key expression
};

struct TableLayout {
  std::string code;  // "corg", "cobd" or a year table's code
  std::vector<engine::dbf::DbfField> fields;
  std::vector<IndexLayout> indexes;
};

// The layout of a DOS table by its code: the DOS module's own, or for a table of the table of
// tables it does not know, the fields of its destination's creation script.
const TableLayout& layoutOf(const std::string& code);

// The year tables' codes, in the order the import copies them (the table of tables').
const std::vector<std::string>& yearTableCodes();

std::string catalogueName();                                      // "k___corg"
std::string periodTableName(const std::string& por);             // "k1__cobd"
std::string organizationTableName(const std::string& por, const std::string& code);
std::string yearTableName(const std::string& por, int year, const std::string& code);

}  // namespace dosexport
