// What deleting a dictionary table takes with it beyond the store's own description of the
// table (its fields, indexes, properties and files): the integrity rules it takes part in,
// with their native triggers on the other table; its stored triggers; the rights granted on
// it. A rule left behind would refuse every child row, or cascade into a table that is gone;
// grants left behind would pass to a table created later under the same name.
#pragma once

#include "engine/store/dictionary.h"

namespace engine::integrity {

// Makes every table deletion of `dictionary` remove those too, in the deletion's transaction.
// Called once by the connection that opens the dictionary.
void removeWithDeletedTables(store::Dictionary& dictionary);

}  // namespace engine::integrity
