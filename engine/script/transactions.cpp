// Transactions a script begins and ends itself. Only a script may: a routine or trigger runs
// inside the statement that called or fired it, whose transaction is not its to end.
#include "engine/base/error.h"
#include "engine/script/frame.h"
#include "engine/script/interpreter.h"
#include "engine/script/script_error.h"

namespace engine::script {

Interpreter::Flow Interpreter::execute(const TransactionStatement& x, const Statement& at,
                                       Frame&) {
  if (depth_ > 0) {
    throw scriptError(code::NotAllowedHere, at.line, at.column,
                      "transactions cannot be begun or ended inside a procedure, function or "
                      "trigger");
  }
  switch (x.op) {
    case TransactionStatement::Begin: host_.beginTransaction(); break;
    case TransactionStatement::Commit: host_.commit(); break;
    case TransactionStatement::Rollback:
      // Some failures end the transaction by themselves; rolling back then is a no-op.
      if (host_.inTransaction()) host_.rollback();
      break;
  }
  return Flow::Next;
}

// Leaves no half-done transaction of the script behind the error that ends it.
void Interpreter::rollBackLeftOpen(bool wasInTransaction) {
  if (!wasInTransaction && host_.inTransaction()) {
    try {
      host_.rollback();
    } catch (const engine::Error&) {
      // The original error is the one to report.
    }
  }
}

}  // namespace engine::script
