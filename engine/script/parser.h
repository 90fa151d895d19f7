// Reads scripts of the dialect into statement trees. Statements end with ";"; IF, WHILE, TRY
// and the BEGIN ... END bodies of routines nest, so a ";" inside them does not end the outer
// statement. Errors name the line, the column and the token where the text went wrong.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/source_position.h"
#include "engine/script/ast.h"

namespace engine::script {

// A whole script; `start` is where its text stands in the input it was cut from.
Block parseScript(std::string_view text, SourcePosition start = {});

// The text of each top-level statement of a script, comments between them left out. A
// statement that holds others (TRY, IF, a CREATE PROCEDURE) is one piece.
std::vector<std::string> splitStatements(std::string_view text);

// The body of a stored routine or trigger: BEGIN ... END as the catalog keeps it.
Block parseRoutineBody(std::string_view body);

// A script read one top-level statement at a time, so that a caller (a shell) can run each
// statement before the next is parsed: a statement that does not parse fails alone, and the
// statements before it have run.
class StatementReader {
 public:
  struct Piece {
    std::string text;  // as written, from its first token to its last (its ";" included)
    int line = 1;      // where it begins in the input (see the reader's start)
    int column = 1;
    std::size_t begin = 0;  // offsets in the text: where it begins, and just after its end
    std::size_t end = 0;
    bool isReturn = false;  // RETURN at the level of the script: the script ends here
    // The statement as parsed, positioned in the input as `line` and `column` say: what
    // parsing `text` from there gives, for a caller that runs it without reading it again.
    std::shared_ptr<const Statement> statement;
  };

  // Throws engine::Error (code::SyntaxError) when the text cannot be split into tokens.
  explicit StatementReader(std::string_view text, SourcePosition start = {});
  ~StatementReader();

  // The next statement, nullopt after the last. Throws engine::Error (code::SyntaxError) when
  // the next statement does not parse.
  std::optional<Piece> next();
  // After next() threw: the statement that did not parse, skipped whole so that next() goes
  // on after it and no part of a broken block runs on its own. It ends just after the ";"
  // that follows the END closing every block it opens, or after its first ";" (or at the end
  // of the text) when it opens none; when the text stops inside a block, it is the rest of
  // the text.
  Piece skipBrokenStatement();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// How far a text read line by line has come, for a shell that runs each statement once it is
// whole.
enum class ScriptTextState {
  Blank,       // nothing but blanks and comments
  Unfinished,  // it stops inside a string, quoted name, comment, block or statement
  Complete,    // whole statements (the last one's ";" may be missing)
  Broken,      // a statement that does not parse, whatever text would follow; a broken
               // block counts only once its END is there
};
struct ScriptTextShape {
  ScriptTextState state = ScriptTextState::Blank;
  bool endsWithSemicolon = false;  // its last token is ";"
};

// The shape of a text and, when it is Complete, its statements as a StatementReader from
// `start` gives them: a shell that has judged the text whole runs these without reading the
// text a second time.
struct ScriptTextReading {
  ScriptTextShape shape;
  std::vector<StatementReader::Piece> statements;  // empty unless the shape is Complete
};
ScriptTextReading readScriptText(std::string_view text, SourcePosition start = {});

}  // namespace engine::script
