// The password settings file, checked before a program logs in to anything: a file the
// settings refuse (one others may read) is a message and an exit status, never an exception
// that ends the program.
#pragma once

#include <optional>
#include <string>

namespace runmodel {

// Nullopt when the password settings can be used; else the message that says why not and
// names the file.
std::optional<std::string> passwordSettingsProblem();

}  // namespace runmodel
