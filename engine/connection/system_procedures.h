// The engine's system procedures (EXECUTE PROCEDURE sp_...): one table of name, argument count
// and handler. A procedure is added by a row in system_procedures.cpp, its work done by the
// layer that owns it (the store, engine/links, engine/integrity).
#pragma once

#include <string>
#include <vector>

#include "engine/base/value.h"

namespace engine::connection {

class Session;

// Runs the system procedure `name` (without regard to case and surrounding blanks) with
// `args` on `session`. Unsupported for a name the table lacks; UnusableArgument for a wrong
// number of arguments.
void callSystemProcedure(Session& session, const std::string& name, const std::vector<Value>& args);

}  // namespace engine::connection
