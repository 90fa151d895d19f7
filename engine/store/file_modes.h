// The permissions of the files a dictionary is made of. The dictionary file holds the users'
// password hashes and every table's rows, so it and the table files are created readable and
// writable by their owner alone (0600), whatever the process's umask; a directory that has
// the set-group-ID bit, the usual sign of a directory shared by a group, asks for the owner's
// group as well (0660). SQLite gives a dictionary's journal the dictionary file's mode.
#pragma once

#include <sys/types.h>

#include <filesystem>

namespace engine::store {

// The mode of a new file in `directory`.
mode_t newFileMode(const std::filesystem::path& directory);

// Creates `file` empty with newFileMode of its directory, never through a symbolic link.
// Throws FileCannotBeOpened when it cannot (DictionaryExists when it exists already).
void createEmptyFile(const std::filesystem::path& file);

}  // namespace engine::store
