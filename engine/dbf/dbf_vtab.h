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

// Creates the temporary virtual table `sqlName` (IF NOT EXISTS) for the .dbf file `file`, so
// that SQL can name a table by a name it was not registered under at connect time: a file
// name with its extension, a path, or a table created since. Throws engine::Error when the
// file cannot be read as a DOS table.
void registerFreeTable(sqlite3* db, const std::string& sqlName, const std::filesystem::path& file,
                       platform::CodePage cp);

// The .dbf file that a table name SQL did not find stands for, read relative to
// `directory`: a name ending in ".dbf" (a file name or a path), or, when `byBaseName`, a
// base name of a .dbf file of `directory` (a table created after connecting). File names are
// found without regard to case. Empty when there is no such file.
std::filesystem::path freeTableFileNamed(const std::filesystem::path& directory,
                                         const std::string& name, bool byBaseName);

// The .dbf file behind the temporary virtual table `sqlName`; empty when `sqlName` is no
// table of this module.
std::filesystem::path freeTableFile(sqlite3* db, const std::string& sqlName);

// The module alone, for `CREATE VIRTUAL TABLE t USING brv_dbf('path', 'CP852')`.
void registerFreeTableModule(sqlite3* db);

}  // namespace engine::dbf
