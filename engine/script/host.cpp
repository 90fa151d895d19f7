/*
 * Gives the fallbacks a host inherits unless it overrides them: one throws, the other hands out a
 * default object.
 */
#include "engine/script/host.h"

#include "engine/base/error.h"

namespace engine::script {

std::int64_t ScriptHost::selectIntoTable(const std::string& table, const std::string&,
                                         const Params&) {
  throw engine::Error(engine::code::Unsupported,
                      "SELECT ... INTO " + table + ": this host cannot create tables", table);
}

const engine::functions::FunctionEnvironment& ScriptHost::functionEnvironment() {
  // Built on the first call and shared by every host that keeps this default.
  static const engine::functions::FunctionEnvironment shipped;
  return shipped;
}

}  // namespace engine::script
