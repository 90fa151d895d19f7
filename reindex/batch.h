// The window-less mode:
//   brvidx10 --batch [--complete] [--install-dir DIR] [--any-version] [--report FILE]
//
// The same checks and the same run as the windows, without windows: every protocol line is
// printed to standard output once it is complete (as the log holds it), messages go to
// standard error, questions are answered without waiting (the version question No unless
// --any-version, the busy common dictionary Abort). The log file and the marker file are
// written as in a windowed run; --report writes one JSON line per table. The exit status
// comes from the run's outcomes: 0 only when nothing failed.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "shared/run/run_outcomes.h"

namespace reindex {

inline constexpr int kBatchOk = runmodel::kExitOk;
inline constexpr int kBatchErrors = runmodel::kExitFailed;
// A start-up check, the busy common dictionary, refused password settings, a report file
// that cannot be made: nothing was done.
inline constexpr int kBatchStopped = runmodel::kExitRefused;

struct BatchOptions {
  bool complete = false;
  bool anyVersion = false;
  std::optional<std::filesystem::path> installDir;  // instead of <drive>/TRIVAX/BRVN2018
  std::optional<std::filesystem::path> report;      // one JSON line per table
};

// True when the arguments ask for the window-less mode.
bool isBatchCommandLine(const std::vector<std::string>& arguments);
// The options after "--batch"; nullopt with `error` set for anything else.
std::optional<BatchOptions> parseBatchArguments(const std::vector<std::string>& arguments,
                                                std::string& error);

// The whole run; returns the exit status.
int runBatch(const BatchOptions& options, const std::filesystem::path& programPath,
             std::ostream& out, std::ostream& err);

}  // namespace reindex
