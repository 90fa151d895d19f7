// brvimp10 --check [--install-dir DIR] [--dos-dir DIR] [--report FILE] [--code-page-ok]
//
// The export check from the command line: the protocol on standard output, messages on
// standard error, the JSON report in FILE when given; nothing else is written (the scratch
// dictionaries live in a private temporary directory that is removed). Exit status: what the
// import of the export would end with, 0, 1 or 2; 2 also for a wrong command line or when
// the check cannot start.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "import/batch_mode.h"

namespace brvimp {

// True when the first argument is "--check".
bool isCheckCommandLine(int argc, char** argv);

// The arguments after "--check" (those of --batch but --delete-data); nullopt (with
// `error`) for a wrong command line.
std::optional<BatchOptions> parseCheckOptions(const std::vector<std::string>& args,
                                                  std::string& error);

// Runs the check; returns the exit status.
int runExportCheck(int argc, char** argv);

}  // namespace brvimp
