// Cursors: DECLARE c CURSOR [AS SELECT ...], OPEN, FETCH (also as the condition of a loop,
// `WHILE FETCH c DO`), CLOSE. A cursor belongs to the frame that declared it; its current
// row is read in expressions as c.column (expressions.cpp).
#include "engine/script/frame.h"
#include "engine/script/interpreter.h"
#include "engine/script/script_error.h"

namespace engine::script {

namespace {

// Reads the rows of a cursor's query into it.
class AllRows : public RowSink {
 public:
  explicit AllRows(Frame::Cursor& into) : into_(into) {}
  void columns(const std::vector<std::string>& names) override { into_.columns = names; }
  void row(const std::vector<engine::Value>& values) override { into_.rows.push_back(values); }

 private:
  Frame::Cursor& into_;
};

}  // namespace

Interpreter::Flow Interpreter::execute(const CursorStatement& c, const Statement& at,
                                       Frame& frame) {
  if (c.op == CursorStatement::Declare) {
    frame.cursors[c.name] = Frame::Cursor{c.query, false, {}, {}, 0};
    return Flow::Next;
  }
  auto it = frame.cursors.find(c.name);
  if (it == frame.cursors.end()) {
    throw scriptError(code::UnknownVariable, at.line, at.column,
                      "cursor " + c.name + " is not declared");
  }
  Frame::Cursor& cursor = it->second;
  switch (c.op) {
    case CursorStatement::Open: {
      const std::optional<SqlText>& query = c.query ? c.query : cursor.query;
      if (!query) {
        throw scriptError(code::SyntaxError, at.line, at.column,
                          "cursor " + c.name +
                              " has no query: DECLARE it AS SELECT or OPEN it AS SELECT");
      }
      cursor.rows.clear();
      cursor.columns.clear();
      AllRows sink(cursor);
      executeSql(*query, frame, &sink);
      cursor.open = true;
      cursor.next = 0;
      break;
    }
    case CursorStatement::Fetch: fetch(frame, c.name, at.line, at.column); break;
    case CursorStatement::Close:
      cursor.open = false;
      cursor.rows.clear();
      break;
    case CursorStatement::Declare: break;
  }
  return Flow::Next;
}

bool Interpreter::fetch(Frame& frame, const std::string& name, int line, int column) {
  auto it = frame.cursors.find(name);
  if (it == frame.cursors.end() || !it->second.open) {
    throw scriptError(code::UnknownVariable, line, column, "cursor " + name + " is not open");
  }
  Frame::Cursor& cursor = it->second;
  if (cursor.next <= cursor.rows.size()) ++cursor.next;
  return cursor.next <= cursor.rows.size();
}

}  // namespace engine::script
