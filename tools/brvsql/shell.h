// Runs what is typed or read line by line: SQL statements run one at a time on the target as
// soon as their ";" ends them, meta-commands (lines beginning with "." where a statement may
// begin) run between them. A failing statement is reported with its line and the start of its
// text as "error CODE at line N (TEXT): MESSAGE"; the rest go on unless the shell bails out.
#pragma once

#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/script/host.h"
#include "engine/script/parser.h"
#include "tools/brvsql/options.h"
#include "tools/brvsql/target.h"

namespace brvsql {

struct ShellSettings {
  bool bail = false;  // stop at the first failure
  OutputFormat format = OutputFormat::TabSeparated;
  bool header = true;
};

class Shell {
 public:
  Shell(Target& target, std::vector<std::pair<std::string, engine::Value>> params,
        std::ostream& out, std::ostream& err, ShellSettings settings = {});
  ~Shell();

  // Feeds every line of `in`, then ends the input.
  void runScript(std::istream& in);
  // One line of input (without its line break). Statements it completes run.
  void feedLine(std::string line);
  // The end of the input: runs what is left, even without its ";".
  void endOfInput();
  // The text given runs as a script of its own (-c).
  void runText(const std::string& text);

  // The input is inside a statement that is not yet whole (a continuation prompt).
  bool inStatement() const { return !pending_.empty(); }
  // .quit, RETURN or a failure under --bail ended the session; no more input is taken.
  bool stopped() const { return stopped_; }

  // Ends the run: closes an open table and rolls back a transaction the script left open.
  void finish();
  // 0 when every statement and command succeeded, 1 otherwise.
  int exitStatus() const { return failed_ ? 1 : 0; }

 private:
  void runPending();
  void runPiece(const engine::script::StatementReader::Piece& piece);
  // How far the pending text has come, worked out once per change of the text; a whole text
  // is read into its parsed statements on the way, which runPending() runs as they are.
  engine::script::ScriptTextShape shapeOfPending();
  bool pendingIsWhole();
  void runMeta(const std::string& line);
  void schema(const std::string& name);
  void dump(const std::string& table);
  // Runs `action`; a failure is reported as the failure of the statement or command `text`
  // that begins on `line`.
  template <typename F>
  void reported(int line, const std::string& text, F&& action);

  Target& target_;
  std::vector<std::pair<std::string, engine::Value>> params_;
  std::ostream& out_;
  std::ostream& err_;
  ShellSettings settings_;
  std::unique_ptr<engine::script::RowSink> sink_;
  std::string pending_;      // the lines of the statement not yet whole
  int pendingLine_ = 0;      // the line the pending text begins on
  engine::script::ScriptTextReading reading_;  // the pending text's shape and statements
  bool shapeKnown_ = false;
  int line_ = 0;             // lines read so far
  bool failed_ = false;
  bool stopped_ = false;
};

}  // namespace brvsql
