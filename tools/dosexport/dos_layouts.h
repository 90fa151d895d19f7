// The field layouts and index keys of the DOS module's export tables, as the DOS edition
// writes them: the organizations catalogue "k___corg", the period tables "k" + Por + "__cobd"
// and the sixteen tables of an organization and year, "k" + Por + YY + code.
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
  std::string code;  // "corg", "cobd" or one of the sixteen year codes
  std::vector<engine::dbf::DbfField> fields;
  std::vector<IndexLayout> indexes;
};

const TableLayout& layoutOf(const std::string& code);

// The sixteen year tables, in the order the import copies them.
const std::vector<std::string>& yearTableCodes();

std::string catalogueName();                                      // "k___corg"
std::string periodTableName(const std::string& por);             // "k1__cobd"
std::string yearTableName(const std::string& por, int year, const std::string& code);

}  // namespace dosexport
