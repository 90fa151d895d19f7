#include "tools/brvsql/options.h"

#include <stdexcept>

#include "engine/functions/decimal.h"

namespace brvsql {

const char* const kUsage =
    "usage: brvsql [--user NAME] [--password PW] [--param NAME=VALUE]... TARGET [SCRIPT|-]\n"
    "  TARGET  a dictionary file (.add) to log in to, or a directory of free tables\n"
    "  SCRIPT  a file of statements; standard input when it is \"-\" or left out\n";

namespace {

bool isPlainNumber(const std::string& s) {
  std::size_t i = (!s.empty() && s[0] == '-') ? 1 : 0;
  std::size_t digits = 0, point = std::string::npos;
  for (std::size_t k = i; k < s.size(); ++k) {
    if (s[k] >= '0' && s[k] <= '9') {
      ++digits;
    } else if (s[k] == '.' && point == std::string::npos) {
      point = k;
    } else {
      return false;
    }
  }
  if (digits == 0) return false;
  // "007" is a code, not a number; "0.5" and "0" are numbers.
  bool leadingZero = s.size() > i + 1 && s[i] == '0' && s[i + 1] != '.';
  return !leadingZero;
}

}  // namespace

engine::Value parameterValue(const std::string& text) {
  if (text == "NULL") return std::monostate{};
  if (isPlainNumber(text)) {
    engine::Decimal d = engine::Decimal::fromText(text);
    if (std::optional<std::int64_t> i = d.toInt64(); i && text.find('.') == std::string::npos) {
      return *i;
    }
    return d.toDouble();
  }
  return text;
}

Options parseOptions(const std::vector<std::string>& args) {
  Options o;
  std::vector<std::string> positional;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](const char* option) -> const std::string& {
      if (i + 1 >= args.size()) throw std::invalid_argument(std::string(option) + " needs a value");
      return args[++i];
    };
    if (a == "--user") {
      o.user = value("--user");
    } else if (a == "--password") {
      o.password = value("--password");
    } else if (a == "--param") {
      const std::string& p = value("--param");
      std::size_t eq = p.find('=');
      if (eq == std::string::npos || eq == 0) {
        throw std::invalid_argument("--param " + p + ": expected NAME=VALUE");
      }
      o.params.emplace_back(p.substr(0, eq), parameterValue(p.substr(eq + 1)));
    } else if (a.size() > 1 && a[0] == '-' && a != "-") {
      throw std::invalid_argument("unknown option " + a);
    } else {
      positional.push_back(a);
    }
  }
  if (positional.empty()) throw std::invalid_argument("TARGET is missing");
  if (positional.size() > 2) throw std::invalid_argument("unexpected argument " + positional[2]);
  o.target = positional[0];
  if (positional.size() == 2) o.script = positional[1];
  return o;
}

}  // namespace brvsql
