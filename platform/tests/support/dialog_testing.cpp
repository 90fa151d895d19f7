/*
 * Copies the text of each recorded message into a new vector, keeping their order.
 */
#include "platform/tests/support/dialog_testing.h"

namespace platform::testing {

std::vector<std::string> ScriptedDialogs::texts() const {
  std::vector<std::string> out;
  for (const ui::Message& m : messages()) out.push_back(m.text);
  return out;
}

}  // namespace platform::testing
