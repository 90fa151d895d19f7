// DOS tables in SQL: a SQLite virtual-table module that shows each .dbf of a directory as a
// read-only table named by its base name (SQLite compares table names without regard to
// case), with the table's fields as columns and decoded values: text in UTF-8 without
// trailing blanks, numbers without decimals as integers and others as reals, dates as
// "YYYY-MM-DD", logicals as 0/1, memos as text, blank numbers, dates and logicals as NULL.
// Deleted records are left out; the rowid is the record number.
//
// A scan holds a shared lock on the .dbf, so it waits for no one but fails while another
// program has the table exclusively, as an open of the table would.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/codepage.h"

namespace engine::dbf {

// Registers the module (once per connection) and creates a temporary virtual table for every
// .dbf in `directory`, text decoded from `cp` unless a table's header names its code page.
// Tables that already exist under a name are kept. A table that cannot be read (a damaged
// header) is left out and reported in the returned list, one message per table naming it,
// so that one bad file does not hide the others. Throws engine::Error when the module
// cannot be registered.
std::vector<std::string> registerFreeTables(sqlite3* db, const std::filesystem::path& directory,
                                            platform::CodePage cp);

// The module alone, for `CREATE VIRTUAL TABLE t USING brv_dbf('path', 'CP852')`.
void registerFreeTableModule(sqlite3* db);

}  // namespace engine::dbf
