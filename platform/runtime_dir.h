// The user's private directory for sockets and lock files of running programs.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// $XDG_RUNTIME_DIR when it names a directory of ours; else <tmp>/brv-<uid>, created with
// mode 0700. Nullopt when neither can be had safely: a directory that another user owns, or
// that others may write into, would let them take our place.
std::optional<std::filesystem::path> userRuntimeDirectory();

// A file name made of `name`: letters, digits, ".", "-" and "_" kept, anything else "_", so
// that no name reaches outside the directory it is used in.
std::string safeFileName(std::string_view name);

}  // namespace platform
