// brvsql [--user NAME] [--password PW] [--param NAME=VALUE]... TARGET [SCRIPT|-]
//
// Runs a script of the dialect on a dictionary or a directory of free tables, prints the rows
// of every query as tab-separated text and reports each failing statement on standard error.
// Exit status: 0 all went well, 1 a statement or command failed, 2 the tool could not start.
#include <algorithm>
#include <fstream>
#include <iostream>

#include "engine/error.h"
#include "engine/settings.h"
#include "engine/text.h"
#include "tools/brvsql/engine_target.h"
#include "tools/brvsql/options.h"
#include "tools/brvsql/shell.h"

int main(int argc, char** argv) {
  brvsql::Options options;
  try {
    options = brvsql::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::invalid_argument& e) {
    std::cerr << "brvsql: " << e.what() << '\n' << brvsql::kUsage;
    return 2;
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
  std::unique_ptr<brvsql::EngineTarget> target;
  try {
    std::string password = options.password ? *options.password : engine::passwords().admin;
    target = std::make_unique<brvsql::EngineTarget>(options.target, options.user, password);
  } catch (const engine::Error& e) {
    std::cerr << "error " << e.code() << ": " << e.what() << '\n';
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
  brvsql::Shell shell(*target, options.params, std::cout, std::cerr);
  shell.runScript(*input);
  shell.finish();
  return shell.exitStatus();
}
