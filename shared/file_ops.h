// File operations both programs use.
#pragma once

#include <cstdint>
#include <filesystem>

namespace shared {

// True when the file exists and cannot be opened for reading and writing with nobody else
// sharing it: another process or another open holds a lock on it (the engine holds one on
// every file it has open), or it cannot be opened for writing at all. False for a missing
// file.
bool fFileInUse(const std::filesystem::path& fileName);

// The total size in bytes of the files in `directory`, and with `recursive` of those in its
// subdirectories too, except subdirectories whose names begin with "." (hidden files are
// counted). Symbolic links to directories are not followed. 0 for a directory that does not
// exist or holds no files; unreadable parts count as empty.
std::int64_t fDirSize(const std::filesystem::path& directory, bool recursive);

}  // namespace shared
