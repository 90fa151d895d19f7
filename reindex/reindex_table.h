// Reindexing one table of the connected dictionary.
#pragma once

#include <exception>
#include <functional>
#include <string>

#include "engine/components/ads_table.h"

namespace reindex {

// Shows an error message and returns when it has been closed.
using ErrorDialog = std::function<void(const std::string& text)>;

struct TableOutcome {
  std::string status;     // "Reindexovaný", "Bez zmeny", "Reindexovaný - oprava indexov"
  std::string errorText;  // what went wrong, for the protocol
  int code = 0;           // the engine's error code of a failure, 0 when none
  bool repaired = false;  // indexes of another collation were rebuilt
};

// Opens the table `name` exclusively through `table` (on a connected dictionary). With
// `complete` it rebuilds its indexes ("Reindexovaný", `reindexed` + 1); otherwise it only
// opens it ("Bez zmeny"). Indexes built under another collation are rebuilt in either mode
// ("Reindexovaný - oprava indexov", `reindexed` and `repaired` + 1). A rebuild counts only
// when the rebuilt indexes agree with the records (the engine checks them). On failure it
// shows the error through `dialog`, fills `outcome`'s error and returns false. The table is
// closed afterwards in every case.
bool fReindexTab(bool complete, TAdsTable& table, const std::string& name, int& reindexed,
                 int& repaired, TableOutcome& outcome, const ErrorDialog& dialog);

// The engine's error code of `error`, 0 when it is no engine error.
int engineCode(const std::exception& error);

}  // namespace reindex
