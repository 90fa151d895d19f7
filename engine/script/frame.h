// What the statements of one script or of one routine call see: their variables, cursors and
// one-row tables, the errors their CATCH blocks handle, and where their rows go. A script's
// frame lives as long as its interpreter, so that a script handed over one statement at a
// time keeps its variables; each routine call and trigger firing gets a frame of its own.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/error.h"
#include "engine/base/schema.h"
#include "engine/script/host.h"
#include "engine/script/interpreter.h"
#include "engine/script/runtime_value.h"
#include "engine/script/translate.h"

namespace engine::script {

struct Frame {
  struct Variable {
    FieldDef type;
    RtValue value;
  };
  // By binding name: "@x" or "x", lower case; found by string_view without a copy.
  std::map<std::string, Variable, std::less<>> variables;

  // The variable a statement names ("@x", "x", or ":x", which names "x"). Throws
  // UnknownVariable naming the line and column when there is none; for ":x" in a script,
  // where it is a parameter of the script, ParameterMissing.
  Variable& variable(const std::string& name, int line, int column);

  // The one-row tables: a trigger's rows stay where the native trigger put them, a
  // procedure's parameters are kept here.
  const RowFrame* newRow = nullptr;
  const RowFrame* oldRow = nullptr;
  std::optional<RowFrame> input;
  const RowFrame* table(const std::string& name) const {
    if (name == "__new") return newRow;
    if (name == "__old") return oldRow;
    if (name == "__input" && input) return &*input;
    return nullptr;
  }

  // A cursor holds the rows of its query from OPEN to CLOSE: reading them whole keeps no
  // statement running while the loop over them runs statements of its own.
  struct Cursor {
    std::optional<SqlText> query;  // of its DECLARE
    bool open = false;
    std::vector<std::string> columns;
    std::vector<std::vector<engine::Value>> rows;  // read whole when it opens
    std::size_t next = 0;                          // the row FETCH moves to
    // The row the last FETCH moved to, or null before the first and after the last.
    const std::vector<engine::Value>* current() const {
      if (!open || next == 0 || next > rows.size()) return nullptr;
      return &rows[next - 1];
    }
  };
  std::map<std::string, Cursor> cursors;  // by name, lower case

  std::vector<engine::Error> caught;  // errors being handled by CATCH blocks, innermost last
  bool isScript = false;  // a script's own frame: ":x" may then be a parameter of the script
  RowSink* sink = nullptr;  // where the rows of its queries go
  RtValue result;           // of RETURN
};

}  // namespace engine::script
