// How a statement of a script reaches SQLite: the variables and parameters it names bound by
// name, and a routine's one-row tables (`__new`, `__old`, `__input`) put in front of it as
// common table expressions, their values bound too. Nothing a script holds is ever written
// into the statement's text.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "engine/base/value.h"
#include "engine/script/frame.h"
#include "engine/script/host.h"
#include "engine/script/translate.h"

namespace engine::script {

// The values of a script's named parameters, by name without the ":", lower case.
using ScriptParameters = std::map<std::string, engine::Value, std::less<>>;

// The values `sql` binds, read from `frame` (and, in a script's own frame, from `parameters`
// for a ":name" it does not declare); `statement` receives the text to run. A name without a
// value fails with UnknownVariable or, for a script's parameter, ParameterMissing; a one-row
// table the frame does not have with UnknownVariable.
Params bindStatement(const SqlText& sql, const Frame& frame, const ScriptParameters& parameters,
                     std::string& statement);

}  // namespace engine::script
