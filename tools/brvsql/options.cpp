/*
 * Turns the command line into an Options value and holds the usage and help texts. parseOptions
 * goes through the arguments once, left to right, taking an option's value from the argument after
 * it and setting aside whatever is not an option. Target and script are sorted out only after that
 * pass. A --param value goes through parameterValue, which lets isPlainNumber decide between
 * number and text. Mistakes found here are thrown as std::invalid_argument, which main answers
 * with the usage line and status 2.
 */
#include "tools/brvsql/options.h"

#include <stdexcept>

#include "engine/functions/decimal.h"
#include "tools/brvsql/meta_commands.h"

namespace brvsql {

// main prints this right after its error line and adds no newline, so the text brings its own.
const char* const kUsage =
    "usage: brvsql [OPTION]... TARGET [SCRIPT|-]   (brvsql --help tells more)\n";

std::string helpText() {
  // The std::string is needed for the + further down: kMetaCommandHelp is a pointer, and a literal
  // cannot be added to it.
  return std::string(
    "usage: brvsql [OPTION]... TARGET [SCRIPT|-]\n"
    "Runs statements of the engine's SQL dialect on a dictionary or on a directory of free\n"
    "tables. On a terminal it asks for statements one by one; otherwise it runs the script.\n"
    "\n"
    "  TARGET             a dictionary file (.add) to log in to, or a directory of free tables\n"
    "  SCRIPT             a file of statements; standard input when it is \"-\" or left out\n"
    "  -c SQL             run these statements instead of a script\n"
    "  --user NAME        log in as NAME (default AdsSys, the administrator)\n"
    "  --password PW      the password of that user (see Passwords below)\n"
    "  --param NAME=VALUE set the script's parameter :NAME (a plain number is passed as a\n"
    "                     number, NULL as null, anything else as text)\n"
    "  --bail             stop at the first statement or command that fails\n"
    "  --csv              print rows as comma-separated values (quoted where needed)\n"
    "  --no-header        print no line of column names before the rows\n"
    "  --help, --version  print this text, or the program's version, and leave\n"
    "\n"
    "Statements end with \";\". A failing statement is reported on standard error with its\n"
    "line and the start of its text; the statements after it still run unless --bail is\n"
    "given. RETURN ends the script.\n"
    "\n"
    "Meta-commands stand on a line of their own where a statement may begin:\n") +
         kMetaCommandHelp +
         "\n"
    "Passwords: AdsSys and public log in with the passwords configured in\n"
    "$XDG_CONFIG_HOME/brvn/passwords.ini (~/.config/brvn/passwords.ini), keys admin and public\n"
    "of section [passwords], a file only its owner may read. Any other user is asked for the\n"
    "password on the terminal. --password is accepted, but other users of the machine can\n"
    "read it in the process list and it stays in the shell's history; the settings file\n"
    "keeps it from both. The dictionary scripts' parameters :AdminPassword and\n"
    ":PublicPassword receive the configured passwords unless --param sets them.\n"
    "\n"
    "Exit status: 0 everything succeeded, 1 a statement or command failed, 2 brvsql could\n"
         "not start (wrong command line, unreadable script, refused login, no password to be\n"
         "had).\n";
}

namespace {

// Accepts an optional minus, digits and at most one point, with at least one digit somewhere. So
// "-5", ".5" and "5." pass, while "", "-", "+5", "1e3" and "1.2.3" do not.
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
  // The test starts after the sign, so "-07" is text as well, while "-0.5" is a number.
  return !leadingZero;
}

}  // namespace

engine::Value parameterValue(const std::string& text) {
  // Only the upper-case spelling means null; "null" is passed as text.
  if (text == "NULL") return std::monostate{};
  if (isPlainNumber(text)) {
    engine::Decimal d = engine::Decimal::fromText(text);
    // The point decides the type, not the value: "12" becomes an integer and "12.0" a double. A
    // whole number for which toInt64 gives nothing also goes on as a double.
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
    // Moves i past the value, so the loop never takes it for an option: "--user --bail" sets the
    // user to "--bail". The reference it returns points into args and stays good for the whole
    // call.
    auto value = [&](const char* option) -> const std::string& {
      if (i + 1 >= args.size()) throw std::invalid_argument(std::string(option) + " needs a value");
      return args[++i];
    };
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--version") {
      o.version = true;
    } else if (a == "-c") {
      o.command = value("-c");
    } else if (a == "--bail") {
      o.bail = true;
    } else if (a == "--csv") {
      o.format = OutputFormat::Csv;
    } else if (a == "--no-header") {
      o.header = false;
    } else if (a == "--user") {
      o.user = value("--user");
    } else if (a == "--password") {
      o.password = value("--password");
    } else if (a == "--param") {
      const std::string& p = value("--param");
      // The first equals sign divides name from value, so "q=a=b" sets q to "a=b" and "q=" sets it
      // to empty text. "=5" has no name and is refused.
      std::size_t eq = p.find('=');
      if (eq == std::string::npos || eq == 0) {
        throw std::invalid_argument("--param " + p + ": expected NAME=VALUE");
      }
      // Repeated --param options add up in the order given, even with the same name, whereas a
      // repeated --user keeps only the last value.
      o.params.emplace_back(p.substr(0, eq), parameterValue(p.substr(eq + 1)));
    } else if (a.size() > 1 && a[0] == '-' && a != "-") {
      throw std::invalid_argument("unknown option " + a);
    } else {
      positional.push_back(a);
    }
  }
  // Help and version need no TARGET, so they leave before the checks below. A wrong option
  // anywhere on the line has already thrown by now, even next to --help.
  if (o.help || o.version) return o;
  if (positional.empty()) throw std::invalid_argument("TARGET is missing");
  if (positional.size() > 2) throw std::invalid_argument("unexpected argument " + positional[2]);
  o.target = positional[0];
  if (positional.size() == 2) {
    // Checked after the loop, so it holds whether -c stands before or after the script. A script
    // given as "-" is refused here too.
    if (o.command) throw std::invalid_argument("-c and a SCRIPT cannot be given together");
    o.script = positional[1];
  }
  return o;
}

}  // namespace brvsql
