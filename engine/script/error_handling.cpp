// Errors a script handles and raises: TRY ... CATCH ALL runs its handler when the body fails
// with any engine error (running out of memory included), RAISE; hands the error being
// handled on, and RAISE name(code, message); raises one of the script's own.
#include <cstdint>
#include <new>
#include <optional>

#include "engine/base/error.h"
#include "engine/script/frame.h"
#include "engine/script/interpreter.h"
#include "engine/script/script_error.h"

namespace engine::script {

Interpreter::Flow Interpreter::execute(const TryStatement& x, const Statement&, Frame& frame) {
  std::optional<engine::Error> failure;
  try {
    return runBlock(x.body, frame);
  } catch (const engine::Error& e) {
    failure = e;
  } catch (const std::bad_alloc&) {
    failure = outOfMemory();
  }
  // The error stays known while its handler runs, for a RAISE; inside it.
  frame.caught.push_back(*failure);
  Flow flow;
  try {
    flow = runBlock(x.handler, frame);
  } catch (...) {
    frame.caught.pop_back();
    throw;
  }
  frame.caught.pop_back();
  return flow;
}

Interpreter::Flow Interpreter::execute(const RaiseStatement& x, const Statement& at,
                                       Frame& frame) {
  if (x.rethrow) {
    if (frame.caught.empty()) {
      throw scriptError(code::NothingToRaise, at.line, at.column,
                        "RAISE without an error to raise again: it belongs inside CATCH ALL");
    }
    throw frame.caught.back();
  }
  engine::Decimal number = toDecimal(evaluate(*x.code, frame), "the code of RAISE " + x.name);
  std::optional<std::int64_t> errorCode = number.toInt64();
  if (!errorCode || *errorCode < 1 || *errorCode > INT32_MAX) {
    throw scriptError(code::SyntaxError, at.line, at.column,
                      "RAISE " + x.name + ": the error code must be a positive whole number");
  }
  throw engine::Error(static_cast<int>(*errorCode), toText(evaluate(*x.message, frame)), x.name);
}

}  // namespace engine::script
