// The one writer and reader of the programs' protocol logs: text lines, each ended by CR LF,
// UTF-8 without a byte-order mark.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace runmodel {

// Replaces `file` with `lines`: written to a new file beside it, flushed to disk, renamed over
// the old one and the directory flushed, so a failure (a full disk, a crash) leaves the old
// log whole. False when any step failed; `error` then names the file and the cause.
bool writeLogLines(const std::filesystem::path& file, const std::vector<std::string>& lines,
                   std::string& error);

// The lines of `file` without their line ends (CR LF or LF); none when it is missing.
std::vector<std::string> readLogLines(const std::filesystem::path& file);

}  // namespace runmodel
