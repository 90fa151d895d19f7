// How a table copy pairs the fields of a DOS table with those of its destination: by name,
// without regard to case (engine/components/ads_copy.h). What the pairing leaves out is named
// here, since neither the copy nor its content check says anything of it.
#pragma once

#include <string>
#include <vector>

#include "engine/base/cursor.h"

namespace brvimp {

// The fields of `source`, as it names them, that no field of `destination` takes.
std::vector<std::string> droppedSourceFields(const engine::Cursor& source,
                                             const engine::Cursor& destination);

}  // namespace brvimp
