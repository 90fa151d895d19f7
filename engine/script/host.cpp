#include "engine/script/host.h"

namespace engine::script {

const engine::functions::FunctionEnvironment& ScriptHost::functionEnvironment() {
  static const engine::functions::FunctionEnvironment shipped;
  return shipped;
}

}  // namespace engine::script
