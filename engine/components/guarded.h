// Runs an engine operation on behalf of a component: an engine error leaves it as the
// components' EADSDatabaseError, with the same code and message.
#pragma once

#include "engine/base/error.h"

namespace engine::components {

template <class F>
auto guarded(F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const EADSDatabaseError&) {
    throw;
  } catch (const engine::Error& e) {
    throw EADSDatabaseError(e);
  }
}

}  // namespace engine::components
