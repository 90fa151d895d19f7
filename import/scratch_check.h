// The export check as both of its front ends run it (brvimp10 --check and the window's
// "Kontrola exportu"): the scratch dictionaries in a private temporary directory that is
// removed at the end, the export's code page for the time of the check, and the check itself.
// Nothing is written below the installation, the data directory, the export or the working
// directory; the caller observes `protocol` for the lines and the report.
#pragma once

#include <optional>
#include <string>

#include "import/export_check.h"
#include "shared/run/run_outcomes.h"
#include "shared/run/run_protocol.h"

namespace brvimp {

struct ScratchCheckResult {
  // What the import of the export would come to; none when the check could not start.
  std::optional<runmodel::RunOutcomes> outcomes;
  std::string problem;  // why it could not start
};

ScratchCheckResult runCheckInScratch(runmodel::RunProtocol& protocol, const CheckOptions& options);

}  // namespace brvimp
