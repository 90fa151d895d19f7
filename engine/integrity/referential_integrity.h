// Referential-integrity rules between a parent table and a child table, kept by native
// SQLite triggers that the rule creates beside the row data:
//   - a child row whose key has no parent row is refused with the rule's own message;
//   - update rule and delete rule 1 cascade: changing a parent's key changes its children's,
//     deleting a parent deletes them; a cascade that fails reports the rule's cascade message;
//   - rule 2 restricts: a parent that still has children keeps its key and stays.
// The cascade runs in the function `__ri_cascade`, registered on every connection of the
// engine, so that its failure can be reported with the rule's message.
#pragma once

#include <sqlite3.h>

#include <string>
#include <vector>

#include "engine/base/value.h"
#include "engine/store/dictionary.h"

namespace engine::integrity {

// sp_CreateReferentialIntegrity(name, parent, child, tag, update rule, delete rule, fail table,
// message when the parent is missing, message when the cascade fails). The parent's key is
// its primary key (or, without one, its index of the tag); the child's is its index of the
// tag. Existing child rows without a parent make the rule fail with its own message.
void createReferentialIntegrity(store::Dictionary& dictionary, const std::vector<Value>& args);

// Drops every rule in which `table` is the parent or the child, with its native triggers (also
// those on the other table, which would otherwise refuse or cascade into a table that is
// gone). Part of deleting a table; the caller provides the transaction.
void dropRulesOfTable(sqlite3* db, const std::string& table);

// The rewrite every statement of the connection goes through before it is prepared, so that
// the values it writes are normalised for their fields (the connection's, which owns it).
using WriteNormaliser = std::string (*)(sqlite3* db, const std::string& sql);

// Registers `__ri_cascade` on `db`. A cascading update's statement goes through `normalise`,
// as any statement's values do.
void registerCascadeFunction(sqlite3* db, WriteNormaliser normalise);

}  // namespace engine::integrity
