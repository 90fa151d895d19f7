// What the tests of a program's messages share: the dialog types by their short names, and a
// scripted dialog service that is the one in use for as long as it lives.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/dialogs.h"

namespace platform::testing {

// `using namespace platform::testing::dialog_names;` in a test's own namespace.
namespace dialog_names {
using ui::Message;
using ui::MessageAnswer;
using ui::MessageButtons;
using ui::MessageKind;
}  // namespace dialog_names

// Records every message and answers from its queue (see ScriptedDialogService); installed on
// construction, the previous service put back on destruction.
class ScriptedDialogs : public ui::ScriptedDialogService {
 public:
  ScriptedDialogs() = default;
  ScriptedDialogs(const ScriptedDialogs&) = delete;
  ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

  // The texts of the messages shown so far, in order.
  std::vector<std::string> texts() const;

 private:
  ui::ScopedDialogService scope_{*this};
};

}  // namespace platform::testing
