// Free tables (dBASE files opened by directory and file name, bound to no dictionary) as the
// components and the SQL statements that write them reach them: open one as a cursor, create
// one, delete one. The DOS-table layer defines them (free_table_cursor.cpp).
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/cursor.h"
#include "engine/base/schema.h"

namespace engine {

// A free table: a file in a directory, not bound to any dictionary.
struct FreeTableRef {
  std::filesystem::path directory;
  std::string fileName;  // with or without its extension
  TableType type = TableType::Ntx;
  CharType charType = CharType::Oem;
  OpenMode mode = OpenMode::Shared;
};

std::unique_ptr<Cursor> openFreeTable(const FreeTableRef& ref);
void createFreeTable(const FreeTableRef& ref, const std::vector<FieldDef>& fields);
void deleteFreeTable(const FreeTableRef& ref);

}  // namespace engine
