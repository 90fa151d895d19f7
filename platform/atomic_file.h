// Replacing a file's whole content so that a failure midway never leaves it half written.
#pragma once

#include <filesystem>
#include <string_view>

namespace platform {

// Writes `content` as the new content of `file` (created when missing): into a new file
// beside it, flushed to disk, then renamed over the old one, keeping the old one's
// permissions; a symbolic link is written through to its target. When the directory does
// not allow a new file but the file itself is writable, the file is rewritten in place.
// Returns false when the file cannot be written (a read-only file included); the old content
// is then untouched.
bool replaceFileContent(const std::filesystem::path& file, std::string_view content);

}  // namespace platform
