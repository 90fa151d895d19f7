// Reindexing one table of the connected dictionary.
#pragma once

#include <functional>
#include <string>

#include "engine/components/ads_table.h"

namespace reindex {

// Shows an error message and returns when it has been closed.
using ErrorDialog = std::function<void(const std::string& text)>;

// Opens the table `name` exclusively through `table` (on a connected dictionary). With
// `complete` it rebuilds its indexes ("Reindexovaný", `reindexed` + 1); otherwise it only
// opens it ("Bez zmeny"). Indexes built under another collation are rebuilt in either mode
// ("Reindexovaný - oprava indexov", `reindexed` and `repaired` + 1). A rebuild counts only
// when the rebuilt indexes agree with the records (the engine checks them). On failure it
// shows the error through `dialog`, sets `errorText` and returns false. The table is closed
// afterwards in every case.
bool fReindexTab(bool complete, TAdsTable& table, const std::string& name, int& reindexed,
                 int& repaired, std::string& status, std::string& errorText,
                 const ErrorDialog& dialog);

}  // namespace reindex
