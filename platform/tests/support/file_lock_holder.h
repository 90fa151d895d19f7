// Another process holding a file open under an advisory lock, as a program that uses the file
// would: for the checks that must notice a file in use.
#pragma once

#include <filesystem>

#include "platform/tests/forked_holder.h"

namespace platform::testing {

// Holds `file` under the flock `operation` (LOCK_SH or LOCK_EX, with LOCK_NB where the child
// must not wait) until release() or destruction; holding() says whether it got the lock.
ForkedHolder holdFileLock(const std::filesystem::path& file, int operation);

}  // namespace platform::testing
