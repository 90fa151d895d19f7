// The command line of brvsql:
//   brvsql [OPTION]... TARGET [SCRIPT|-]
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/value.h"

namespace brvsql {

enum class OutputFormat { TabSeparated, Csv };

struct Options {
  std::string user = "AdsSys";
  std::optional<std::string> password;  // the configured password of AdsSys or public when absent
  std::vector<std::pair<std::string, engine::Value>> params;
  std::string target;
  std::string script = "-";            // "-" is standard input
  std::optional<std::string> command;  // -c: this one statement instead of a script
  bool bail = false;                   // stop at the first failing statement
  OutputFormat format = OutputFormat::TabSeparated;
  bool header = true;
  bool help = false;
  bool version = false;
};

// Reads the arguments after the program name. Throws std::invalid_argument with a message
// that names the wrong argument.
Options parseOptions(const std::vector<std::string>& args);

// A --param value: a whole number without leading zeros or a plain decimal becomes a number,
// NULL becomes null, anything else (codes like "00012" included) stays text.
engine::Value parameterValue(const std::string& text);

// The one usage line, printed after a wrong command line.
extern const char* const kUsage;
// --help: usage, options, meta-commands, exit statuses and where the passwords come from.
std::string helpText();

}  // namespace brvsql
