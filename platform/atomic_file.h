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
//
// With FileFlush::Later the new content is not waited for on disk: the caller makes it durable
// with flushFile() before anything depends on it (a transaction's files, flushed once each at
// its commit, however often the transaction rewrote them).
enum class FileFlush { Now, Later };
bool replaceFileContent(const std::filesystem::path& file, std::string_view content,
                        FileFlush flush = FileFlush::Now);

// Waits until the content of `file` is on disk. False, with errno set, when it cannot.
bool flushFile(const std::filesystem::path& file);

}  // namespace platform
