// Running a statement: the dispatch to the overload of its kind, and the statements that only
// steer which statements run next (IF, WHILE, blocks, BREAK/CONTINUE, RETURN).
//
// A new statement kind is a struct in ast.h added to StatementBody, the parser's reading of
// it, and an `execute` overload declared in interpreter.h and written in the file of its
// concern: std::visit below refuses to compile while the overload is missing.
#include <variant>

#include "engine/script/frame.h"
#include "engine/script/interpreter.h"
#include "engine/script/nesting.h"

namespace engine::script {

Interpreter::Flow Interpreter::runBlock(const Block& block, Frame& frame) {
  for (const StatementPtr& s : block) {
    Flow flow = runStatement(*s, frame);
    if (flow != Flow::Next) return flow;
  }
  return Flow::Next;
}

Interpreter::Flow Interpreter::runStatement(const Statement& s, Frame& frame) {
  // The parser bounds the nesting of one script; routines calling routines multiply it.
  if (stackNearlyExhausted()) failStackExhausted(s.line, s.column);
  return std::visit([&](const auto& body) { return execute(body, s, frame); }, s.body);
}

Interpreter::Flow Interpreter::execute(const IfStatement& x, const Statement&, Frame& frame) {
  for (const auto& [condition, branch] : x.branches) {
    if (truth(evaluate(*condition, frame)).value_or(false)) return runBlock(branch, frame);
  }
  return runBlock(x.otherwise, frame);
}

Interpreter::Flow Interpreter::execute(const WhileStatement& x, const Statement&, Frame& frame) {
  while (truth(evaluate(*x.condition, frame)).value_or(false)) {
    Flow flow = runBlock(x.body, frame);
    if (flow == Flow::Break) break;
    if (flow == Flow::Return) return flow;
  }
  return Flow::Next;
}

Interpreter::Flow Interpreter::execute(const BlockStatement& x, const Statement&, Frame& frame) {
  return runBlock(x.body, frame);
}

Interpreter::Flow Interpreter::execute(const LoopControlStatement& x, const Statement&, Frame&) {
  return x.isBreak ? Flow::Break : Flow::Continue;
}

Interpreter::Flow Interpreter::execute(const ReturnStatement& x, const Statement&, Frame& frame) {
  frame.result = x.value ? evaluate(*x.value, frame) : RtValue{};
  return Flow::Return;
}

}  // namespace engine::script
