// Binds the stored triggers of a table to the native SQLite triggers that fire them.
//
// Each table, timing and event has at most one native trigger, which hands the row to every
// switched-on stored trigger of that event in order: lower PRIORITY first, and among equal
// priorities the one created first. The native triggers are made again from the catalog
// whenever a trigger of the table is created or switched, so the order and the
// switch are the dictionary's, seen by every connection and undone with a rollback.
#pragma once

#include <sqlite3.h>

#include <string>

#include "engine/store/dictionary.h"

namespace engine::integrity {

// Drops and creates again the native triggers of `table` (a table of `dictionary`).
void bindStoredTriggers(store::Dictionary& dictionary, const std::string& table);

// Forgets the stored triggers of `table`, whose native triggers go with the table itself.
void forgetStoredTriggers(sqlite3* db, const std::string& table);

}  // namespace engine::integrity
