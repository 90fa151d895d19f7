// SELECT ... INTO table FROM ...: the rows of a query written into a table of the connection's
// database, in one statement.
//
// On a dictionary connection the table is a dictionary table. A new one is created (catalog
// rows, .adt/.adi files) with the selected columns: each takes the name the select list gives
// it and the type of the field it comes from (a DOS field as the free-table layer reads it).
// A table that exists receives the rows instead, columns paired with its fields by name: a
// dictionary table keeps its definition, and a batch move copies into a table it has just
// emptied this way. Creating and filling are one change: a failure leaves neither table nor
// rows behind.
//
// On a directory connection the table is a new DOS table (.dbf, with a .dbt for memos) in
// the directory, or where the name's path says. An existing one is refused: a DOS table has
// no transaction that could take back rows written before a failure, so only a table the
// statement made itself is filled, and it is deleted again when filling fails.
#pragma once

#include <cstdint>
#include <string>

#include "engine/script/host.h"

namespace engine::connection {

class Session;

// Runs `select` (SQLite's language, its parameters bound from `params`) on `connection` and
// writes its rows into `table` as described above. Returns the number of rows written.
std::int64_t copyQueryIntoTable(Session& connection, const std::string& table,
                                const std::string& select, const script::Params& params);

}  // namespace engine::connection
