// Reads a script line by line: SQL statements run one at a time on the target, meta-commands
// (lines beginning with ".") run between them. A failing statement is reported as
// "error CODE: MESSAGE" and the script goes on; the exit status tells whether anything failed.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tools/brvsql/target.h"

namespace brvsql {

class Shell {
 public:
  Shell(Target& target, std::vector<std::pair<std::string, engine::Value>> params,
        std::ostream& out, std::ostream& err);

  void runScript(std::istream& in);
  // Ends the run: closes an open table and rolls back a transaction the script left open.
  void finish();
  // 0 when every statement and command succeeded, 1 otherwise.
  int exitStatus() const { return failed_ ? 1 : 0; }

 private:
  void runSql(const std::string& text);
  void runMeta(const std::string& line);
  template <typename F>
  void reported(F&& action);

  Target& target_;
  std::vector<std::pair<std::string, engine::Value>> params_;
  std::ostream& out_;
  std::ostream& err_;
  bool failed_ = false;
};

}  // namespace brvsql
