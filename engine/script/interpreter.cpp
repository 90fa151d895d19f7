// Entering a script: its parameters, its statements run one after the other in the script's
// own frame, and what an error that escapes them leaves behind.
#include "engine/script/interpreter.h"

#include <new>

#include "engine/base/text.h"
#include "engine/script/frame.h"
#include "engine/script/parser.h"
#include "engine/script/script_error.h"

namespace engine::script {

Interpreter::Interpreter(ScriptHost& host) : host_(host), scriptFrame_(std::make_unique<Frame>()) {
  scriptFrame_->isScript = true;
}

// Defined here, where Frame is complete: the header only declares it, and unique_ptr needs the
// full type to delete it.
Interpreter::~Interpreter() = default;

void Interpreter::setParameter(const std::string& name, const engine::Value& value) {
  std::string key = engine::toLowerAscii(name);
  // With the lower-casing above, ":Id", "ID" and "id" all become the key "id"; setting it again
  // replaces the value.
  if (!key.empty() && key.front() == ':') key.erase(0, 1);
  parameters_[key] = value;
}

void Interpreter::clearParameters() { parameters_.clear(); }

void Interpreter::runText(const std::string& script, RowSink* sink, SourcePosition start) {
  Block statements;
  try {
    // The whole text is parsed before the first statement runs, so a syntax error near the end
    // leaves nothing half done.
    statements = parseScript(script, start);
  } catch (const std::bad_alloc&) {
    throw outOfMemory();
  }
  run(statements, sink);
}

void Interpreter::run(const Block& statements, RowSink* sink) {
  std::vector<const Statement*> each;
  each.reserve(statements.size());
  for (const StatementPtr& s : statements) each.push_back(s.get());
  runEach(each, sink);
}

void Interpreter::run(const Statement& statement, RowSink* sink) { runEach({&statement}, sink); }

void Interpreter::runEach(const std::vector<const Statement*>& statements, RowSink* sink) {
  Frame& frame = *scriptFrame_;
  frame.sink = sink;
  // The frame outlives the run, so errors left by an earlier one must go; variables and cursors
  // stay.
  frame.caught.clear();
  returned_ = false;
  // Read before the first statement, so that a transaction the caller had already open can be told
  // from one begun here.
  bool wasInTransaction = host_.inTransaction();
  try {
    try {
      for (const Statement* s : statements) {
        if (runStatement(*s, frame) == Flow::Return) {
          returned_ = true;
          break;
        }
      }
    } catch (const std::bad_alloc&) {
      // Thrown from the inner try so that the outer handler rolls back for this error too.
      throw outOfMemory();
    }
  } catch (...) {
    rollBackLeftOpen(wasInTransaction);
    throw;
  }
}

}  // namespace engine::script
