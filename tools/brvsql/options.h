// The command line of brvsql:
//   brvsql [--user NAME] [--password PW] [--param NAME=VALUE]... TARGET [SCRIPT|-]
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/value.h"

namespace brvsql {

struct Options {
  std::string user = "AdsSys";
  std::optional<std::string> password;  // the configured administrator password when absent
  std::vector<std::pair<std::string, engine::Value>> params;
  std::string target;
  std::string script = "-";  // "-" is standard input
};

// Reads the arguments after the program name. Throws std::invalid_argument with a message
// that names the wrong argument.
Options parseOptions(const std::vector<std::string>& args);

// A --param value: a whole number without leading zeros or a plain decimal becomes a number,
// NULL becomes null, anything else (codes like "00012" included) stays text.
engine::Value parameterValue(const std::string& text);

extern const char* const kUsage;

}  // namespace brvsql
