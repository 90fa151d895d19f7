// brvsql [OPTION]... TARGET [SCRIPT|-]
//
// Runs statements of the dialect on a dictionary or a directory of free tables: typed on a
// terminal one by one, or a script from a file or a pipe, or one statement given with -c.
// Prints the rows of every query and reports each failing statement on standard error.
// Exit status: 0 all went well, 1 a statement or command failed, 2 the tool could not start.
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iostream>

#include "engine/base/error.h"
#include "engine/base/text.h"
#include "engine/settings/settings.h"
#include "platform/own_version.h"
#include "tools/brvsql/engine_target.h"
#include "tools/brvsql/options.h"
#include "tools/brvsql/shell.h"
#include "tools/brvsql/terminal.h"

namespace {

// The password to log in with: the one given, the configured one of AdsSys and public, or
// the one typed on the terminal. Throws std::runtime_error when none can be had.
std::string loginPassword(const brvsql::Options& options) {
  if (options.password) return *options.password;
  if (engine::equalsIgnoreCase(options.user, "AdsSys")) return engine::passwords().admin;
  if (engine::equalsIgnoreCase(options.user, "public")) return engine::passwords().publicUser;
  std::optional<std::string> typed = brvsql::askPassword("Password of " + options.user + ": ");
  if (!typed) {
    throw std::runtime_error("the password of user " + options.user +
                             " is needed and there is no terminal to ask for it; give it with"
                             " --password (brvsql --help tells why the settings file is better"
                             " for AdsSys and public)");
  }
  return *typed;
}

}  // namespace

int main(int argc, char** argv) {
  brvsql::Options options;
  try {
    options = brvsql::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::invalid_argument& e) {
    std::cerr << "brvsql: " << e.what() << '\n' << brvsql::kUsage;
    return 2;
  }
  if (options.help) {
    std::cout << brvsql::helpText();
    return 0;
  }
  if (options.version) {
    std::cout << platform::ownVersionText();
    return 0;
  }
  std::ifstream file;
  std::istream* input = &std::cin;
  if (options.script != "-") {
    file.open(options.script, std::ios::binary);
    if (!file) {
      std::cerr << "brvsql: cannot read the script " << options.script << '\n';
      return 2;
    }
    input = &file;
  }
  const bool interactive = !options.command && options.script == "-" && ::isatty(STDIN_FILENO);
  std::unique_ptr<brvsql::EngineTarget> target;
  try {
    target = std::make_unique<brvsql::EngineTarget>(options.target, options.user,
                                                    loginPassword(options));
  } catch (const engine::Error& e) {
    std::cerr << "error " << e.code() << ": " << e.what() << '\n';
    return 2;
  } catch (const std::runtime_error& e) {
    std::cerr << "brvsql: " << e.what() << '\n';
    return 2;
  }
  // The dictionary scripts take the two passwords as parameters, so that no script file holds
  // them; bind the configured ones unless the command line gave its own.
  auto given = [&](const std::string& name) {
    return std::any_of(options.params.begin(), options.params.end(),
                       [&](const auto& p) { return engine::equalsIgnoreCase(p.first, name); });
  };
  try {
    if (!given("AdminPassword"))
      options.params.emplace_back("AdminPassword", engine::passwords().admin);
    if (!given("PublicPassword"))
      options.params.emplace_back("PublicPassword", engine::passwords().publicUser);
  } catch (const engine::Error& e) {
    std::cerr << "error " << e.code() << ": " << e.what() << '\n';
    return 2;
  }
  brvsql::ShellSettings settings;
  settings.bail = options.bail;
  settings.format = options.format;
  settings.header = options.header;
  brvsql::Shell shell(*target, options.params, std::cout, std::cerr, settings);
  if (options.command) {
    shell.runText(*options.command);
  } else if (interactive) {
    std::cout << "brvsql " << platform::ownFileVersion() << " on " << options.target << " as "
              << options.user << "\nEnter statements ending with \";\", .help for the"
              << " meta-commands, .quit to leave.\n"
              << std::flush;
    brvsql::runInteractive(shell);
  } else {
    shell.runScript(*input);
  }
  shell.finish();
  return shell.exitStatus();
}
