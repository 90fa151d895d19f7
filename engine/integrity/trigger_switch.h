// Switching a dictionary's triggers off and on (sp_DisableTriggers, sp_EnableTriggers).
//
// The state lives in the dictionary: the catalog's switch of each trigger, and the native SQLite triggers of
// the table are made again without the switched-off triggers (trigger_binding.h). A
// switched-off trigger thus costs nothing per row, the switch commits or rolls back with the
// transaction around it, and every connection sees it. Integrity rules
// are not triggers of the dictionary and are never switched.
#pragma once

#include <vector>

#include "engine/base/value.h"
#include "engine/store/dictionary.h"

namespace engine::integrity {

// sp_EnableTriggers / sp_DisableTriggers(object, table [, flag [, options]]): with object and
// table null, every trigger of the dictionary; with a table, that table's triggers; with an
// object, that trigger, or the triggers of that table.
void switchTriggers(store::Dictionary& dictionary, const std::vector<Value>& args, bool enable);

}  // namespace engine::integrity
