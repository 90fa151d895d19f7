// What brvsql needs of the terminal: a password read without echo, and the interactive
// session with line editing and history.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace brvsql {

class Shell;

// Asks for `prompt` on the controlling terminal and reads one line without echo. Returns
// nullopt when the process has no terminal to ask on.
std::optional<std::string> askPassword(const std::string& prompt);

// Where the history of statements is kept: $XDG_STATE_HOME/brvn/brvsql_history, else
// ~/.local/state/brvn/brvsql_history; empty when neither can be named.
std::filesystem::path historyFile();

// Reads lines from the terminal with line editing and history until the shell stops or the
// input ends, feeding each to `shell`. The history is read before and written after, readable
// by its owner alone. A statement enters it once whole, and never when it may carry a password
// (mayCarryPassword).
void runInteractive(Shell& shell);

}  // namespace brvsql
