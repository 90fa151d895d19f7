// A REPLACE conflict resolution deletes the rows that stand in the way of the new one, but
// SQLite runs neither delete triggers nor, therefore, the delete side of the integrity rules
// for it: a restrict rule would be passed and children left without their parent. So a
// statement that may replace rows of a table whose explicit DELETE would run such triggers
// (the table's stored delete triggers, a rule in which it is the parent) is refused, for the
// administrator as well; on other tables it stays the short form of a delete and an insert.
#pragma once

#include <sqlite3.h>

#include <string>

namespace engine::integrity {

// Throws Unsupported (7246) naming `table` of the attached database `schema` ("main" or a
// link's alias) when deleting its rows runs a trigger.
void refuseReplaceThatSkipsDeletes(sqlite3* db, const std::string& schema,
                                   const std::string& table);

}  // namespace engine::integrity
