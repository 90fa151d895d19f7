/*
 * Turns script text into a tree of statements and expressions by recursive descent over a token
 * list made once, at construction. Parser moves one position forward through the tokens; control
 * statements and expressions become nodes, while queries and other SQL are cut out as token ranges
 * and handed to translate. StatementReader and readScriptText read one top-level statement at a
 * time, and when one does not parse, endByBlockWords finds its end from the block words alone.
 * Statements are located by offsets into the text, so the text has to outlive the parser that
 * views it.
 */
#include "engine/script/parser.h"

#include <algorithm>
#include <initializer_list>
#include <optional>

#include "engine/script/lexer.h"
#include "engine/script/nesting.h"
#include "engine/script/script_error.h"
#include "engine/script/types.h"

namespace engine::script {

namespace {

// Declared ahead for Parser::brokenStatementEnd; the definition stands after the reader.
std::size_t endByBlockWords(const std::vector<Token>& tokens, std::size_t first);

// Each grammar method starts with the position on the first token of its part and leaves it just
// after the last. On a mismatch it throws and leaves the position where it stopped, which atEnd()
// relies on to tell text that ran out from text that is wrong. The token list closes with an End
// token.
class Parser {
 public:
  // The view is kept, not copied. The entire text is tokenized here, so an unclosed string is
  // reported by the constructor, before the first statement is read.
  explicit Parser(std::string_view source, SourcePosition start = {})
      : source_(source), tokens_(tokenize(source, start)) {}

  Block script() {
    // With no closing words blockUntil returns only at the end of the text; a stray END is refused
    // by statementBody.
    Block block = blockUntil({});
    if (current().kind != TokenKind::End) fail("unexpected '" + current().text + "'");
    return block;
  }

  // Reads the text as routineBodyText keeps it, with its BEGIN and END. Only semicolons may
  // follow.
  Block routineBody() {
    expectWord("BEGIN", "at the start of the routine body");
    Block block = blockUntil({"END"});
    expectWord("END", "at the end of the routine body");
    skipSemicolons();
    if (current().kind != TokenKind::End) fail("text after the END of the routine body");
    return block;
  }

  // The next statement at the level of the script, or null after the last.
  StatementPtr nextTopLevel() {
    skipSemicolons();
    if (current().kind == TokenKind::End) return nullptr;
    // Noted before parsing starts, so that statementStart() and brokenStatementEnd() still know
    // the statement when statement() throws.
    statementFirst_ = pos_;
    return statement();
  }
  // The first token of the statement nextTopLevel() read last (or failed to read).
  const Token& statementStart() const { return tokens_[statementFirst_]; }
  // Where that statement ends when it does not parse (endByBlockWords): npos when the text
  // stops inside a block it opens.
  std::size_t brokenStatementEnd() const { return endByBlockWords(tokens_, statementFirst_); }
  // Goes on from the first token of that statement at or after `offset` of the text.
  void skipTo(std::size_t offset) {
    // Starts over from the statement's first token, not from where parsing failed: the parser may
    // already stand beyond the offset, and the tokens in between would be lost.
    pos_ = statementFirst_;
    while (current().kind != TokenKind::End && current().offset < offset) ++pos_;
  }
  // The parser stands at the end of the text: a parse error here means the text stops early.
  bool atEnd() const { return current().kind == TokenKind::End; }
  // The last token is the End mark, so the last one of the text itself is the one before it.
  bool endsWithSemicolon() const {
    return tokens_.size() >= 2 && tokens_[tokens_.size() - 2].kind == TokenKind::Semicolon;
  }
  // A single token is the End mark alone: the text holds nothing to run.
  bool hasTokens() const { return tokens_.size() > 1; }

 private:
  // ---- Token access -----------------------------------------------------------------------

  const Token& current() const { return tokens_[pos_]; }
  // Clamped to the End token, so a look beyond the text gives End instead of reading out of range.
  const Token& ahead(std::size_t n) const {
    return tokens_[std::min(pos_ + n, tokens_.size() - 1)];
  }
  // End is not stepped over however often it is taken, which keeps current() valid. Callers hold
  // the returned reference across later calls, so tokens_ must not change after construction.
  const Token& take() {
    const Token& t = tokens_[pos_];
    if (t.kind != TokenKind::End) ++pos_;
    return t;
  }

  static std::string describe(const Token& t) {
    switch (t.kind) {
      case TokenKind::End: return "the end of the script";
      case TokenKind::String: return "'" + t.text + "'";
      case TokenKind::QuotedName: return "\"" + t.text + "\"";
      case TokenKind::BracketedName: return "[" + t.text + "]";
      case TokenKind::Parameter: return "':" + t.text + "'";
      default: return "'" + t.text + "'";
    }
  }

  [[noreturn]] void fail(const std::string& message) const { failAt(current(), message); }
  [[noreturn]] void failAt(const Token& t, const std::string& message) const {
    throw scriptError(code::SyntaxError, t.line, t.column, message);
  }
  [[noreturn]] void expected(const std::string& what, const std::string& where) const {
    fail("expected " + what + " " + where + ", found " + describe(current()));
  }

  // The accept methods move on only when they match, and the expect methods throw when they do
  // not. Where the result of an accept is ignored, the word is optional and leaves no trace in the
  // tree.
  bool acceptWord(std::string_view word) {
    if (!current().is(word)) return false;
    take();
    return true;
  }
  void expectWord(std::string_view word, const std::string& where) {
    if (!acceptWord(word)) expected(std::string(word), where);
  }
  bool acceptSymbol(std::string_view symbol) {
    if (!current().isSymbol(symbol)) return false;
    take();
    return true;
  }
  void expectSymbol(std::string_view symbol, const std::string& where) {
    if (!acceptSymbol(symbol)) expected("'" + std::string(symbol) + "'", where);
  }

  // A simple statement ends with ";" (or with the end of the script).
  void endOfStatement(const std::string& what) {
    if (current().kind == TokenKind::Semicolon) {
      take();
      return;
    }
    // End is left in place, so for a block still open blockUntil goes on to report the missing
    // END.
    if (current().kind == TokenKind::End) return;
    // END does not stand in for the semicolon: in BEGIN x = 1 END the one after 1 is missing and
    // is reported here.
    expected("';'", "after " + what);
  }
  // After END of IF, WHILE, TRY and blocks the ";" may be left out.
  void optionalSemicolon() {
    if (current().kind == TokenKind::Semicolon) take();
  }
  void skipSemicolons() {
    while (current().kind == TokenKind::Semicolon) take();
  }

  // A name of an object: a word, "quoted" or [bracketed].
  std::string objectName(const std::string& what) {
    // Any word will do, keywords included, and the name keeps the spelling of the script; callers
    // that want it lowered do that themselves.
    const Token& t = current();
    if (t.kind == TokenKind::Word || t.kind == TokenKind::QuotedName ||
        t.kind == TokenKind::BracketedName) {
      take();
      return t.text;
    }
    expected(what, "");
  }

  std::string sourceBetween(const Token& first, const Token& last) const {
    // Cut from the source rather than put together from tokens, so spacing and comments survive. A
    // first token at offset 10 and a last one at 25 of length 3 give 25 + 3 - 10 = 18 characters.
    return std::string(source_.substr(first.offset, last.offset + last.length - first.offset));
  }

  // ---- Blocks and statements --------------------------------------------------------------

  Block blockUntil(std::initializer_list<std::string_view> terminators) {
    // The closing word is left for the caller to take, which lets ifStatement tell ELSEIF, ELSE
    // and END apart. Closing words are looked for only where a statement would begin, so the END
    // of a CASE expression does not close the block.
    Block block;
    for (;;) {
      skipSemicolons();
      const Token& t = current();
      if (t.kind == TokenKind::End) {
        // Without closing words the end of the text is the regular end. Otherwise the error names
        // the last word of the list: END for a branch of IF, CATCH for the first part of TRY.
        if (terminators.size() == 0) return block;
        expected(std::string(*(terminators.end() - 1)), "to close the block");
      }
      for (std::string_view word : terminators) {
        if (t.is(word)) return block;
      }
      block.push_back(statement());
    }
  }

  StatementPtr statement() {
    const Token& first = current();
    // Lives until the body is read, so the counter holds the number of statements open around this
    // one; nested blocks come back through here.
    NestingGuard level(nesting_, first.line, first.column);
    auto s = std::make_unique<Statement>();
    s->line = first.line;
    s->column = first.column;
    s->sourceBegin = first.offset;
    s->body = statementBody();
    // The last token taken is the semicolon when there was one, so it belongs to the statement: "x
    // = 1;" at offset 0 ends at 6.
    const Token& last = tokens_[pos_ - 1];
    s->sourceEnd = last.offset + last.length;
    return s;
  }

  // The first word picks the form, with a look at the tokens after it where the word alone does
  // not decide. The order counts: assignment is tested after IF and WHILE but before RETURN, so
  // "return = 1" assigns to a variable while "if = 1" is read as an IF. What no test claims is
  // SQL.
  StatementBody statementBody() {
    const Token& t = current();
    // A word that closes or continues a block, where no block is open: the rest of a block
    // that did not parse. Read as SQL, END would be SQLite's COMMIT.
    for (std::string_view word : {"END", "CATCH", "ELSE", "ELSEIF"}) {
      if (t.is(word)) fail("'" + t.text + "' without a block it belongs to");
    }
    if (t.is("BEGIN")) return beginStatement();
    if (t.is("COMMIT") || t.is("ROLLBACK")) return transactionEnd();
    if (t.is("TRY")) return tryStatement();
    if (t.is("IF")) return ifStatement();
    if (t.is("WHILE")) return whileStatement();
    if (t.is("DECLARE")) return declareStatement();
    // The token after SET must itself be a target, so "SET = 5" fails this test and the next one
    // reads it as an assignment to a variable named set.
    if (t.is("SET") && isAssignmentTarget(ahead(1)) && ahead(2).isSymbol("=")) {
      take();
      return assignStatement();
    }
    if (isAssignmentTarget(t) && ahead(1).isSymbol("=")) return assignStatement();
    if (t.is("RETURN")) return returnStatement();
    if ((t.is("OPEN") || t.is("FETCH") || t.is("CLOSE")) && ahead(1).kind == TokenKind::Word) {
      return cursorStatement();
    }
    if (t.is("RAISE")) return raiseStatement();
    if (t.is("BREAK") || t.is("CONTINUE") || t.is("LEAVE")) {
      LoopControlStatement s;
      // BREAK and LEAVE mean the same; only CONTINUE clears the flag.
      s.isBreak = !t.is("CONTINUE");
      take();
      endOfStatement(t.text);
      return s;
    }
    // Other forms, CREATE INDEX for one, match nothing in here and go on to sqlStatement.
    if (t.is("CREATE")) {
      const Token& what = ahead(1);
      if (what.is("DATABASE")) return createDatabase();
      if (what.is("TABLE")) return createTable();
      if (what.is("PROCEDURE")) return createRoutine(false);
      if (what.is("FUNCTION")) return createRoutine(true);
      if (what.is("TRIGGER")) return createTrigger();
      if (what.is("VIEW")) return createView();
    }
    if ((t.is("EXECUTE") || t.is("EXEC")) && ahead(1).is("PROCEDURE")) return executeProcedure();
    if (t.is("GRANT")) return grantStatement();
    return sqlStatement();
  }

  static bool isAssignmentTarget(const Token& t) {
    return t.kind == TokenKind::Variable || t.kind == TokenKind::Word ||
           t.kind == TokenKind::Parameter;
  }

  StatementBody beginStatement() {
    take();  // BEGIN
    // BEGIN opens a transaction or a block, and the next token decides. "BEGIN;" is a transaction,
    // so a block statement cannot open with an empty statement. endByBlockWords repeats this test
    // and has to change with it.
    if (acceptWord("TRANSACTION") || acceptWord("TRAN") || acceptWord("WORK") ||
        current().kind == TokenKind::Semicolon) {
      endOfStatement("BEGIN TRANSACTION");
      return TransactionStatement{TransactionStatement::Begin};
    }
    BlockStatement s;
    s.body = blockUntil({"END"});
    expectWord("END", "to close BEGIN");
    optionalSemicolon();
    return s;
  }

  StatementBody transactionEnd() {
    const Token& t = take();
    TransactionStatement s;
    s.op = t.is("COMMIT") ? TransactionStatement::Commit : TransactionStatement::Rollback;
    // Takes at most one of the three optional words: TRAN is tried only when neither of the others
    // was there.
    if (!acceptWord("WORK") && !acceptWord("TRANSACTION")) acceptWord("TRAN");
    endOfStatement(t.text);
    return s;
  }

  StatementBody tryStatement() {
    take();  // TRY
    TryStatement s;
    // CATCH closes the first part and END the handler, so the entire TRY has a single END.
    // endByBlockWords counts on that when it opens one block for TRY.
    s.body = blockUntil({"CATCH"});
    expectWord("CATCH", "after the statements of TRY");
    expectWord("ALL", "after CATCH");
    s.handler = blockUntil({"END"});
    expectWord("END", "to close TRY ... CATCH ALL");
    acceptWord("TRY");
    optionalSemicolon();
    return s;
  }

  StatementBody ifStatement() {
    take();  // IF
    IfStatement s;
    for (;;) {
      ExprPtr condition = expression();
      expectWord("THEN", "after the condition of IF");
      // The branch stops before its closing word: ELSEIF goes round for another condition,
      // anything else leaves the loop.
      Block branch = blockUntil({"ELSEIF", "ELSE", "END"});
      s.branches.emplace_back(std::move(condition), std::move(branch));
      if (!acceptWord("ELSEIF")) break;
    }
    if (acceptWord("ELSE")) {
      s.hasElse = true;
      // END is the only closing word now, so an ELSEIF after ELSE reaches statementBody, which
      // refuses it.
      s.otherwise = blockUntil({"END"});
    }
    expectWord("END", "to close IF");
    acceptWord("IF");
    optionalSemicolon();
    return s;
  }

  StatementBody whileStatement() {
    take();  // WHILE
    WhileStatement s;
    s.condition = expression();
    expectWord("DO", "after the condition of WHILE");
    s.body = blockUntil({"END"});
    expectWord("END", "to close WHILE");
    acceptWord("WHILE");
    optionalSemicolon();
    return s;
  }

  std::string variableName(const std::string& where) {
    const Token& t = current();
    if (t.kind == TokenKind::Variable || t.kind == TokenKind::Parameter) {
      take();
      return bindingName(t);
    }
    if (t.kind == TokenKind::Word) {
      take();
      // Lowered, so that spellings differing only in case give one name.
      return toLowerAscii(t.text);
    }
    expected("a variable name", where);
  }

  StatementBody declareStatement() {
    take();  // DECLARE
    DeclareStatement s;
    s.names.push_back(variableName("after DECLARE"));
    while (acceptSymbol(",")) s.names.push_back(variableName("in DECLARE"));
    // CURSOR can be seen only after the names have been read, so "DECLARE a, b CURSOR" arrives
    // here with two names and is refused.
    if (current().is("CURSOR")) {
      if (s.names.size() != 1) fail("a cursor is declared alone");
      take();
      CursorStatement c;
      c.op = CursorStatement::Declare;
      c.name = s.names.front();
      // Without AS the cursor is declared with no query; OPEN ... AS can bring one.
      if (acceptWord("AS")) c.query = cursorQuery(c.name);
      endOfStatement("DECLARE " + c.name + " CURSOR");
      return c;
    }
    std::optional<FieldDef> type = readType(tokens_, pos_);
    if (!type) expected("a type", "after the variable name in DECLARE");
    s.type = *type;
    // One expression serves the whole list: "DECLARE a, b INTEGER = 1" has two names and a single
    // initial value.
    if (acceptSymbol("=") || acceptWord("DEFAULT")) s.initial = expression();
    endOfStatement("DECLARE");
    return s;
  }

  SqlText cursorQuery(const std::string& cursor) {
    if (!current().is("SELECT") && !current().is("WITH")) {
      expected("a SELECT", "for cursor " + cursor);
    }
    std::size_t begin = pos_;
    std::size_t end = statementEnd();
    SqlText query = translate(source_, tokens_, begin, end);
    // The position moves on only once translate has returned, so an error in the query leaves the
    // parser standing at the query's first token.
    pos_ = end;
    return query;
  }

  StatementBody cursorStatement() {
    const Token& verb = take();
    CursorStatement c;
    c.op = verb.is("OPEN") ? CursorStatement::Open
           : verb.is("FETCH") ? CursorStatement::Fetch
                              : CursorStatement::Close;
    const Token& name = current();
    if (name.kind != TokenKind::Word) expected("a cursor name", "after " + verb.text);
    c.name = toLowerAscii(take().text);
    if (c.op == CursorStatement::Open && acceptWord("AS")) c.query = cursorQuery(c.name);
    endOfStatement(verb.text + " " + c.name);
    return c;
  }

  StatementBody assignStatement() {
    AssignStatement s;
    s.target = variableName("");
    expectSymbol("=", "in the assignment");
    s.value = expression();
    endOfStatement("the assignment");
    return s;
  }

  StatementBody returnStatement() {
    take();  // RETURN
    ReturnStatement s;
    // A bare RETURN leaves the value null.
    if (current().kind != TokenKind::Semicolon && current().kind != TokenKind::End) {
      s.value = expression();
    }
    endOfStatement("RETURN");
    return s;
  }

  StatementBody raiseStatement() {
    take();  // RAISE
    RaiseStatement s;
    // RAISE alone passes on the error being handled: rethrow keeps its default, and only the form
    // with name, code and message clears it.
    if (current().kind == TokenKind::Semicolon || current().kind == TokenKind::End) {
      endOfStatement("RAISE");
      return s;
    }
    s.rethrow = false;
    s.name = objectName("the name of the error after RAISE");
    expectSymbol("(", "after the name of the error in RAISE");
    s.code = expression();
    expectSymbol(",", "after the error code in RAISE");
    s.message = expression();
    expectSymbol(")", "after the message in RAISE");
    endOfStatement("RAISE");
    return s;
  }

  // ---- CREATE ... -------------------------------------------------------------------------

  StatementBody createDatabase() {
    take();  // CREATE
    take();  // DATABASE
    CreateDatabaseStatement s;
    const Token& path = current();
    // Text in double quotes is the path itself here. primary() would make it a variable with a
    // lowered name, so it is called for a parameter only. Both ways give an expression, which lets
    // later code treat a literal and a parameter alike.
    if (path.kind == TokenKind::QuotedName || path.kind == TokenKind::String) {
      s.path = literalString(take());
    } else if (path.kind == TokenKind::Parameter) {
      s.path = primary();
    } else {
      expected("the dictionary path in double quotes", "after CREATE DATABASE");
    }
    // PASSWORD and ENCRYPT may come in either order, and one given twice replaces the earlier
    // value.
    for (;;) {
      if (acceptWord("PASSWORD")) {
        const Token& pw = current();
        if (pw.kind == TokenKind::String || pw.kind == TokenKind::QuotedName) {
          s.password = literalString(take());
        } else if (pw.kind == TokenKind::Parameter) {
          s.password = primary();
        } else {
          expected("the password", "after PASSWORD");
        }
      } else if (acceptWord("ENCRYPT")) {
        if (acceptWord("TRUE")) {
          s.encrypt = true;
        } else if (acceptWord("FALSE")) {
          s.encrypt = false;
        } else {
          expected("True or False", "after ENCRYPT");
        }
      } else {
        break;
      }
    }
    endOfStatement("CREATE DATABASE");
    return s;
  }

  ExprPtr literalString(const Token& t) {
    auto e = std::make_unique<Expr>();
    e->kind = ExprKind::String;
    e->text = t.text;
    e->line = t.line;
    e->column = t.column;
    return e;
  }

  StatementBody createTable() {
    take();  // CREATE
    take();  // TABLE
    CreateTableStatement s;
    s.table.name = objectName("the table name");
    expectSymbol("(", "after the table name");
    do {
      FieldDef field;
      field.name = objectName("a field name");
      const Token& typeToken = current();
      std::optional<FieldDef> type = readType(tokens_, pos_);
      if (!type) {
        failAt(typeToken, "field " + field.name + ": unknown type " + describe(typeToken));
      }
      // Only the type, length and decimals are taken over from what readType returned, so the name
      // read above stays.
      field.type = type->type;
      field.length = type->length;
      field.decimals = type->decimals;
      // The options may come in any order, and a later one replaces an earlier: NULL after NOT
      // NULL makes the field nullable again. CONSTRAINT is read and dropped.
      for (;;) {
        if (acceptWord("CONSTRAINT")) continue;
        if (current().is("NOT") && ahead(1).is("NULL")) {
          take();
          take();
          field.canBeNull = false;
        } else if (acceptWord("NULL")) {
          field.canBeNull = true;
        } else if (acceptWord("DEFAULT")) {
          // The default is one token, kept as its text and not evaluated, so afterwards a string,
          // a number and a bare word look alike.
          const Token& v = take();
          if (v.kind != TokenKind::String && v.kind != TokenKind::Number && v.kind != TokenKind::Word) {
            failAt(v, "field " + field.name + ": expected a default value");
          }
          field.defaultValue = v.text;
        } else {
          break;
        }
      }
      s.table.fields.push_back(std::move(field));
    } while (acceptSymbol(","));
    expectSymbol(")", "after the fields of table " + s.table.name);
    // IN DATABASE is accepted but leaves nothing in the statement.
    if (acceptWord("IN")) expectWord("DATABASE", "after IN");
    endOfStatement("CREATE TABLE " + s.table.name);
    return s;
  }

  std::vector<RoutineParam> routineParams(const std::string& routine) {
    std::vector<RoutineParam> params;
    expectSymbol("(", "after the name of " + routine);
    // The parentheses are required even when there are no parameters.
    if (acceptSymbol(")")) return params;
    do {
      RoutineParam p;
      const Token& name = current();
      if (name.kind == TokenKind::Variable || name.kind == TokenKind::Word) {
        p.name = take().text;
      } else {
        expected("a parameter name", "in " + routine);
      }
      const Token& typeToken = current();
      std::optional<FieldDef> type = readType(tokens_, pos_);
      if (!type) failAt(typeToken, routine + ": parameter " + p.name + " has no known type");
      p.type = typeName(*type);
      params.push_back(std::move(p));
    } while (acceptSymbol(","));
    expectSymbol(")", "after the parameters of " + routine);
    return params;
  }

  // BEGIN ... END of a routine, checked now and kept as written.
  std::string routineBodyText(const std::string& routine) {
    const Token& begin = current();
    expectWord("BEGIN", "before the body of " + routine);
    // The tree is dropped. This pass reports errors when the routine is created, and it finds the
    // END that matches BEGIN, past nested blocks and CASE expressions. The kept text includes both
    // words, the form parseRoutineBody expects.
    blockUntil({"END"});
    const Token& end = current();
    expectWord("END", "at the end of the body of " + routine);
    return sourceBetween(begin, end);
  }

  StatementBody createRoutine(bool isFunction) {
    take();  // CREATE
    take();  // PROCEDURE or FUNCTION
    CreateRoutineStatement s;
    s.isFunction = isFunction;
    s.routine.name = objectName(isFunction ? "the function name" : "the procedure name");
    std::string what = (isFunction ? "function " : "procedure ") + s.routine.name;
    s.routine.params = routineParams(what);
    if (isFunction) {
      expectWord("RETURNS", "after the parameters of " + what);
      const Token& typeToken = current();
      std::optional<FieldDef> type = readType(tokens_, pos_);
      if (!type) failAt(typeToken, what + ": unknown result type " + describe(typeToken));
      s.routine.returnType = typeName(*type);
    }
    s.routine.body = routineBodyText(what);
    endOfStatement("the END of " + what);
    return s;
  }

  StatementBody createTrigger() {
    take();  // CREATE
    take();  // TRIGGER
    CreateTriggerStatement s;
    TriggerDef& d = s.trigger;
    d.name = objectName("the trigger name");
    expectWord("ON", "after the trigger name");
    d.table = objectName("the table of the trigger");
    if (acceptWord("AFTER")) {
      d.timing = TriggerTiming::After;
    } else if (acceptWord("BEFORE")) {
      d.timing = TriggerTiming::Before;
    } else if (acceptWord("INSTEAD")) {
      expectWord("OF", "after INSTEAD");
      d.timing = TriggerTiming::InsteadOf;
    } else {
      expected("AFTER, BEFORE or INSTEAD OF", "in trigger " + d.name);
    }
    if (acceptWord("INSERT")) {
      d.event = TriggerEvent::Insert;
    } else if (acceptWord("UPDATE")) {
      d.event = TriggerEvent::Update;
    } else if (acceptWord("DELETE")) {
      d.event = TriggerEvent::Delete;
    } else {
      expected("INSERT, UPDATE or DELETE", "in trigger " + d.name);
    }
    d.body = routineBodyText("trigger " + d.name);
    // The options follow the END of the body in any order. NO is taken only together with MEMOS or
    // TRANSACTION; before any other word it stays where it is, and endOfStatement reports it.
    for (;;) {
      if (current().is("NO") && ahead(1).is("MEMOS")) {
        take();
        take();
        d.noMemos = true;
      } else if (current().is("NO") && ahead(1).is("TRANSACTION")) {
        take();
        take();
        d.noTransaction = true;
      } else if (acceptWord("PRIORITY")) {
        const Token& n = current();
        // Digits only and at most six of them, so std::stoi below can neither throw nor overflow:
        // 999999 is the largest priority and 1.5 is refused.
        if (n.kind != TokenKind::Number || n.text.size() > 6 ||
            n.text.find_first_not_of("0123456789") != std::string::npos) {
          expected("a whole number", "after PRIORITY");
        }
        d.priority = std::stoi(take().text);
      } else {
        break;
      }
    }
    endOfStatement("trigger " + d.name);
    return s;
  }

  StatementBody createView() {
    const Token& first = take();  // CREATE
    take();                       // VIEW
    CreateViewStatement s;
    s.view.name = objectName("the view name");
    if (acceptSymbol("(")) {
      do {
        s.view.columns.push_back(objectName("a column name of view " + s.view.name));
      } while (acceptSymbol(","));
      expectSymbol(")", "after the columns of view " + s.view.name);
    }
    expectWord("AS", "after the name of view " + s.view.name);
    std::size_t begin = pos_;
    std::size_t end = statementEnd();
    // With no token in the range, tokens_[end - 1] below would be the AS and not the end of a
    // query.
    if (begin == end) expected("a query", "in view " + s.view.name);
    SqlText query = translate(source_, tokens_, begin, end);
    // SQLite does not allow bound parameters in a view, so they are refused here, where the
    // message can name the view and the first reference.
    if (!query.refs.empty()) {
      failAt(tokens_[begin], "view " + s.view.name + " cannot use parameters or variables (" +
                                 query.refs.front() + ")");
    }
    s.view.sqliteSelect = query.sql;
    // The source text runs from CREATE to the last token of the query, without the semicolon, next
    // to the translated query that SQLite gets.
    s.view.sourceText = sourceBetween(first, tokens_[end - 1]);
    pos_ = end;
    endOfStatement("view " + s.view.name);
    return s;
  }

  StatementBody executeProcedure() {
    take();  // EXECUTE
    take();  // PROCEDURE
    ExecuteProcedureStatement s;
    s.name = objectName("the procedure name");
    expectSymbol("(", "after the procedure name " + s.name);
    if (!acceptSymbol(")")) {
      do {
        s.args.push_back(expression());
      } while (acceptSymbol(","));
      expectSymbol(")", "after the arguments of " + s.name);
    }
    endOfStatement("EXECUTE PROCEDURE " + s.name);
    return s;
  }

  StatementBody grantStatement() {
    take();  // GRANT
    GrantStatement s;
    std::vector<GrantDef> grants;
    do {
      GrantDef g;
      const Token& priv = current();
      if (priv.kind != TokenKind::Word) expected("a right", "after GRANT");
      g.privilege = toLowerAscii(take().text);
      for (char& c : g.privilege) c = static_cast<char>(c - 'a' + 'A');
      // "ALL" and "ALL PRIVILEGES" give the same right.
      if (g.privilege == "ALL") acceptWord("PRIVILEGES");
      // The columns belong to the right just before them: in "GRANT SELECT (a, b), UPDATE" the
      // list is for SELECT alone.
      if (acceptSymbol("(")) {
        do {
          g.columns.push_back(objectName("a column name"));
        } while (acceptSymbol(","));
        expectSymbol(")", "after the columns of GRANT");
      }
      grants.push_back(std::move(g));
    } while (acceptSymbol(","));
    expectWord("ON", "after the rights of GRANT");
    std::string object = objectName("the object of GRANT");
    while (acceptSymbol(".")) object += "." + objectName("the object of GRANT");
    expectWord("TO", "after the object of GRANT");
    std::vector<std::string> grantees;
    do {
      grantees.push_back(objectName("the grantee"));
    } while (acceptSymbol(","));
    endOfStatement("GRANT");
    for (const std::string& grantee : grantees) {
      // Each right goes to each grantee, so two rights for three grantees give six entries. The
      // loop variable is a copy on purpose: it is filled in and moved away, while the list has to
      // stay whole for the next grantee.
      for (GrantDef g : grants) {
        g.object = object;
        g.grantee = grantee;
        s.grants.push_back(std::move(g));
      }
    }
    return s;
  }

  // ---- Queries and data changes -----------------------------------------------------------

  std::size_t statementEnd() const {
    // Gives the index of the closing semicolon or End itself, so the range from the position up to
    // it leaves the terminator out. A semicolon inside a string is part of that string's token and
    // does not count.
    std::size_t end = pos_;
    while (tokens_[end].kind != TokenKind::Semicolon && tokens_[end].kind != TokenKind::End) ++end;
    return end;
  }

  StatementBody sqlStatement() {
    std::size_t begin = pos_;
    std::size_t end = statementEnd();
    // Only a statement that opens with SELECT is searched, which leaves the INTO of INSERT alone.
    if (current().is("SELECT")) {
      // SELECT ... INTO @a, @b FROM ...: INTO on the top level followed by variables.
      int depth = 0;
      // Parentheses are counted so that an INTO inside a subquery is passed over. i + 1 may equal
      // end, where a token still stands: the semicolon or End.
      for (std::size_t i = begin; i < end; ++i) {
        if (tokens_[i].isSymbol("(")) ++depth;
        if (tokens_[i].isSymbol(")")) --depth;
        if (depth == 0 && tokens_[i].is("INTO")) {
          if (tokens_[i + 1].kind == TokenKind::Variable) return selectInto(begin, i, end);
          // SELECT ... INTO table FROM ...: a bare, "quoted" or [bracketed] name.
          if (isName(tokens_[i + 1])) return selectIntoTable(begin, i, end);
        }
      }
    }
    SqlStatement s;
    s.sql = translate(source_, tokens_, begin, end);
    pos_ = end;
    endOfStatement("the statement");
    return s;
  }

  static bool isName(const Token& t) {
    return t.kind == TokenKind::Word || t.kind == TokenKind::QuotedName ||
           t.kind == TokenKind::BracketedName;
  }

  StatementBody selectIntoTable(std::size_t begin, std::size_t into, std::size_t end) {
    SelectIntoTableStatement s;
    s.table = tokens_[into + 1].text;
    // Cuts INTO and the name out of the query: in "SELECT a INTO t FROM b" INTO is token 2 and
    // rest is 4, so the pieces "SELECT a" and "FROM b" are joined and t becomes the table. Without
    // a FROM part the query ends right after the name.
    std::size_t rest = into + 2;
    if (rest < end && !tokens_[rest].is("FROM")) {
      failAt(tokens_[rest], "expected FROM after INTO " + s.table + ", found " +
                                describe(tokens_[rest]));
    }
    SqlText head = translate(source_, tokens_, begin, into);
    SqlText tail = translate(source_, tokens_, rest, end);
    s.query = joined(head, tail);
    pos_ = end;
    endOfStatement("SELECT ... INTO " + s.table);
    return s;
  }

  // Two pieces of one statement, the references of both kept once.
  static SqlText joined(const SqlText& head, const SqlText& tail) {
    SqlText out;
    // The pieces are translated apart, so a space has to keep the last word of the head from
    // running into FROM.
    out.sql = tail.sql.empty() ? head.sql : head.sql + " " + tail.sql;
    out.refs = head.refs;
    // The order of first appearance is kept, the head's first: a, b in the head and b, c in the
    // tail give a, b, c.
    for (const std::string& r : tail.refs) {
      if (std::find(out.refs.begin(), out.refs.end(), r) == out.refs.end()) out.refs.push_back(r);
    }
    out.frameTables = head.frameTables;
    for (const std::string& f : tail.frameTables) {
      if (std::find(out.frameTables.begin(), out.frameTables.end(), f) == out.frameTables.end())
        out.frameTables.push_back(f);
    }
    return out;
  }

  StatementBody selectInto(std::size_t begin, std::size_t into, std::size_t end) {
    SelectIntoStatement s;
    std::size_t i = into + 1;
    for (;;) {
      // sqlStatement has already seen a variable after INTO, so this can fail only after a comma.
      // A list that stops there meets the semicolon or End, which keeps i within the tokens.
      if (tokens_[i].kind != TokenKind::Variable) {
        failAt(tokens_[i], "expected a variable after INTO, found " + describe(tokens_[i]));
      }
      s.targets.push_back(bindingName(tokens_[i]));
      ++i;
      if (!tokens_[i].isSymbol(",")) break;
      ++i;
    }
    // i stands on the first token after the list, so "SELECT a, b INTO @x, @y FROM t" runs as
    // "SELECT a, b FROM t" with two targets.
    s.sql = joined(translate(source_, tokens_, begin, into), translate(source_, tokens_, i, end));
    pos_ = end;
    endOfStatement("SELECT ... INTO");
    return s;
  }

  // ---- Expressions ------------------------------------------------------------------------

  ExprPtr make(ExprKind kind, const Token& at, std::string text = {}) {
    auto e = std::make_unique<Expr>();
    e->kind = kind;
    e->text = std::move(text);
    e->line = at.line;
    e->column = at.column;
    return e;
  }

  // The node takes the position of the operator, not of its left operand, so errors point at the
  // operator.
  ExprPtr binary(const Token& at, std::string op, ExprPtr lhs, ExprPtr rhs) {
    ExprPtr e = make(ExprKind::Binary, at, std::move(op));
    adopt(*e, std::move(lhs));
    adopt(*e, std::move(rhs));
    return e;
  }

  // Precedence lies in the chain of calls, loosest first: OR, AND, NOT, comparisons, ||, + and -,
  // then * / %, signs and primary values. Parentheses, arguments and the parts of CASE come back
  // in here, so each of them counts as one nesting level.
  ExprPtr expression() {
    NestingGuard level(nesting_, current().line, current().column);
    return orExpr();
  }

  // Makes `child` an operand of `parent`. A chain of operators is parsed by a loop, not by
  // recursion, but it builds a tree as deep as the chain is long: that depth is limited here.
  static void adopt(Expr& parent, ExprPtr child) {
    // A child of height 1000 is refused before it is attached, so no node grows higher than
    // MaxNesting and code that recurses over the finished tree has a bound. The error names the
    // operator at which the chain became too long.
    if (child->height >= MaxNesting) failTooManyLevels(parent.line, parent.column);
    // The highest operand decides: children of height 3 and 1 give the parent 4.
    parent.height = std::max(parent.height, child->height + 1);
    parent.args.push_back(std::move(child));
  }

  ExprPtr orExpr() {
    // Chains lean to the left: "a OR b OR c" becomes (a OR b) OR c, and each further operator
    // makes the tree one level higher.
    ExprPtr lhs = andExpr();
    while (current().is("OR")) {
      // Taken in a statement of its own, because the order in which the arguments of binary() are
      // evaluated is not fixed, and the operator must be consumed before its right operand is
      // read.
      const Token& op = take();
      lhs = binary(op, "OR", std::move(lhs), andExpr());
    }
    return lhs;
  }

  ExprPtr andExpr() {
    ExprPtr lhs = notExpr();
    while (current().is("AND")) {
      const Token& op = take();
      lhs = binary(op, "AND", std::move(lhs), notExpr());
    }
    return lhs;
  }

  ExprPtr notExpr() {
    if (current().is("NOT")) {
      // A row of NOTs recurses here without passing through expression(), so it needs a guard of
      // its own.
      NestingGuard level(nesting_, current().line, current().column);
      const Token& op = take();
      ExprPtr e = make(ExprKind::Unary, op, "NOT");
      // The operand reaches down to comparisons, so "NOT a = b" negates the comparison and not a.
      adopt(*e, notExpr());
      return e;
    }
    return comparison();
  }

  ExprPtr comparison() {
    // Kept for IN (SELECT ...), which needs the left operand as source tokens although it has been
    // parsed already.
    std::size_t start = pos_;
    ExprPtr lhs = concatenation();
    // All operators of this level bind equally and apply from left to right: "a = b IS NULL" tests
    // the result of a = b.
    for (;;) {
      const Token& t = current();
      if (t.kind == TokenKind::Symbol &&
          (t.text == "=" || t.text == "==" || t.text == "<>" || t.text == "!=" || t.text == "<" ||
           t.text == "<=" || t.text == ">" || t.text == ">=")) {
        take();
        // Double spellings are folded, so the tree holds only = and <>.
        std::string op = t.text == "==" ? "=" : t.text == "!=" ? "<>" : t.text;
        lhs = binary(t, op, std::move(lhs), concatenation());
        continue;
      }
      if (t.is("IS")) {
        take();
        ExprPtr e = make(ExprKind::IsNull, t);
        e->negated = acceptWord("NOT");
        expectWord("NULL", "after IS");
        adopt(*e, std::move(lhs));
        lhs = std::move(e);
        continue;
      }
      // NOT is part of the operator only before LIKE, IN or BETWEEN. Before any other word it is
      // left untouched and the expression ends in front of it.
      bool negated = t.is("NOT") &&
                     (ahead(1).is("LIKE") || ahead(1).is("IN") || ahead(1).is("BETWEEN"));
      const Token& op = negated ? ahead(1) : t;
      if (op.is("LIKE")) {
        if (negated) take();
        take();
        lhs = binary(op, negated ? "NOT LIKE" : "LIKE", std::move(lhs), concatenation());
        continue;
      }
      if (op.is("BETWEEN")) {
        if (negated) take();
        take();
        ExprPtr e = make(ExprKind::Between, op);
        e->negated = negated;
        adopt(*e, std::move(lhs));
        // The bounds are read below the level of AND, so the AND between them is still there for
        // expectWord. "x BETWEEN 1 AND 5 AND y" thus becomes (x BETWEEN 1 AND 5) AND y. The
        // arguments are the value, the lower bound and the upper bound.
        adopt(*e, concatenation());
        expectWord("AND", "in BETWEEN");
        adopt(*e, concatenation());
        lhs = std::move(e);
        continue;
      }
      if (op.is("IN")) {
        if (negated) take();
        take();
        if (!current().isSymbol("(")) expected("'('", "after IN");
        if (ahead(1).is("SELECT")) {
          // A subquery: SQLite computes the whole comparison.
          std::size_t close = matchingParen(tokens_, pos_);
          ExprPtr e = make(ExprKind::Sql, tokens_[start]);
          // The range begins at the left operand and includes a NOT, so the SQL already says it
          // all: negated is not set, and the tree built for lhs is dropped.
          e->sql = translate(source_, tokens_, start, close + 1);
          pos_ = close + 1;
          lhs = std::move(e);
          continue;
        }
        take();
        ExprPtr e = make(ExprKind::InList, op);
        e->negated = negated;
        // The tested value comes first and the list after it: "x IN (1, 2)" has three arguments.
        // An empty list fails in expression().
        adopt(*e, std::move(lhs));
        do {
          adopt(*e, expression());
        } while (acceptSymbol(","));
        expectSymbol(")", "after the list of IN");
        lhs = std::move(e);
        continue;
      }
      return lhs;
    }
  }

  ExprPtr concatenation() {
    // || binds looser than + here: "'a' || 1 + 2" joins 'a' with the sum 3.
    ExprPtr lhs = additive();
    while (current().isSymbol("||")) {
      const Token& op = take();
      lhs = binary(op, "||", std::move(lhs), additive());
    }
    return lhs;
  }

  ExprPtr additive() {
    ExprPtr lhs = multiplicative();
    while (current().isSymbol("+") || current().isSymbol("-")) {
      const Token& op = take();
      lhs = binary(op, op.text, std::move(lhs), multiplicative());
    }
    return lhs;
  }

  ExprPtr multiplicative() {
    ExprPtr lhs = unary();
    while (current().isSymbol("*") || current().isSymbol("/") || current().isSymbol("%")) {
      const Token& op = take();
      lhs = binary(op, op.text, std::move(lhs), unary());
    }
    return lhs;
  }

  ExprPtr unary() {
    if (current().isSymbol("-") || current().isSymbol("+")) {
      // As with NOT, a row of signs recurses without passing through expression().
      NestingGuard level(nesting_, current().line, current().column);
      const Token& op = take();
      ExprPtr e = make(ExprKind::Unary, op, op.text);
      adopt(*e, unary());
      return e;
    }
    return primary();
  }

  ExprPtr primary() {
    const Token& t = current();
    switch (t.kind) {
      case TokenKind::Number:
        take();
        return make(ExprKind::Number, t, t.text);
      case TokenKind::String:
        take();
        return make(ExprKind::String, t, t.text);
      case TokenKind::Variable:
      case TokenKind::Parameter:
        take();
        return make(ExprKind::Variable, t, bindingName(t));
      case TokenKind::Symbol:
        if (t.isSymbol("(")) return parenthesised();
        break;
      case TokenKind::Word:
        return wordExpression();
      case TokenKind::QuotedName:
      case TokenKind::BracketedName:
        take();
        // Outside a query a quoted or bracketed name is a variable and not a text.
        return make(ExprKind::Variable, t, toLowerAscii(t.text));
      default:
        break;
    }
    // Reached by End and by symbols that cannot open an expression; expected() throws, so there is
    // no path without a result.
    expected("an expression", "");
  }

  ExprPtr parenthesised() {
    const Token& open = current();
    if (ahead(1).is("SELECT") || ahead(1).is("WITH")) {
      std::size_t close = matchingParen(tokens_, pos_);
      ExprPtr e = make(ExprKind::Sql, open);
      // The parentheses go into the SQL with the subquery, and the position still stands on the
      // opening one.
      e->sql = translate(source_, tokens_, pos_, close + 1);
      markRowColumnRead(*e, pos_, close);
      pos_ = close + 1;
      return e;
    }
    // Plain parentheses leave no node: the grouping shows in the shape of the tree alone.
    take();
    ExprPtr inner = expression();
    expectSymbol(")", "to close '('");
    return inner;
  }

  // ( SELECT c FROM __new ), and the same of __old and __input, the way triggers and
  // procedures read the row they were given: names the row and the column in `e`, so that the
  // interpreter can read the value without a query while the row has that column.
  void markRowColumnRead(Expr& e, std::size_t open, std::size_t close) const {
    // With the opening parenthesis at token 10, SELECT is 11, the column 12, FROM 13, the row 14
    // and the closing one 15. A WHERE, an alias or a second column moves the closing parenthesis,
    // and the subquery stays a plain query.
    if (close != open + 5) return;
    const Token& column = tokens_[open + 2];
    const Token& row = tokens_[open + 4];
    const bool isName = column.kind == TokenKind::Word || column.kind == TokenKind::QuotedName ||
                        column.kind == TokenKind::BracketedName;
    if (!isName || !tokens_[open + 3].is("FROM") || row.kind != TokenKind::Word) return;
    if (!row.is("__new") && !row.is("__old") && !row.is("__input")) return;
    e.text = toLowerAscii(row.text);
    e.rowColumn = column.text;
  }

  // Goes from fixed words to general forms, and what fits none of them is a variable. NULL, TRUE,
  // FALSE and CASE are claimed in any case, while EXISTS, CAST and CONVERT are special only before
  // a parenthesis and can otherwise name a variable.
  ExprPtr wordExpression() {
    const Token& t = current();
    if (t.is("NULL")) {
      take();
      return make(ExprKind::Null, t);
    }
    if (t.is("TRUE") || t.is("FALSE")) {
      take();
      return make(ExprKind::Boolean, t, t.is("TRUE") ? "1" : "0");
    }
    if (t.is("CASE")) return caseExpression();
    if (t.is("EXISTS") && ahead(1).isSymbol("(")) {
      take();
      std::size_t close = matchingParen(tokens_, pos_);
      ExprPtr e = make(ExprKind::Sql, t);
      // EXISTS was taken so that matchingParen could start at its parenthesis; pos_ - 1 brings the
      // word back into the SQL.
      e->sql = translate(source_, tokens_, pos_ - 1, close + 1);
      pos_ = close + 1;
      return e;
    }
    if ((t.is("CAST") || t.is("CONVERT")) && ahead(1).isSymbol("(")) return castExpression();
    if (ahead(1).isSymbol("(")) return callExpression();
    // Lets a fetch serve as a condition: in "WHILE FETCH c DO" the word after FETCH is the cursor,
    // and DO ends the expression.
    if (t.is("FETCH") && ahead(1).kind == TokenKind::Word) {
      take();
      return make(ExprKind::Fetch, t, toLowerAscii(take().text));
    }
    if (ahead(1).isSymbol(".")) {
      // A column of a cursor's current row, or of the routine's __new, __old or __input.
      take();
      take();
      const Token& column = current();
      if (column.kind != TokenKind::Word && column.kind != TokenKind::QuotedName &&
          column.kind != TokenKind::BracketedName) {
        expected("a column name", "after " + t.text + ".");
      }
      take();
      ExprPtr e = make(ExprKind::RowColumn, t, toLowerAscii(t.text));
      e->rowColumn = column.text;
      return e;
    }
    take();
    return make(ExprKind::Variable, t, toLowerAscii(t.text));
  }

  ExprPtr caseExpression() {
    const Token& t = take();  // CASE
    ExprPtr e = make(ExprKind::Case, t);
    if (!current().is("WHEN")) {
      // The arguments form one flat list, and the two flags tell how to read it: "CASE x WHEN 1
      // THEN 'a' ELSE 'b' END" gives x, 1, 'a', 'b'. The subject comes first if there is one, then
      // pairs, then the ELSE value.
      e->hasSubject = true;
      adopt(*e, expression());
    }
    // The loop below would accept a CASE without any WHEN, so the first one is demanded here.
    if (!current().is("WHEN")) expected("WHEN", "in CASE");
    while (acceptWord("WHEN")) {
      adopt(*e, expression());
      expectWord("THEN", "after WHEN");
      adopt(*e, expression());
    }
    if (acceptWord("ELSE")) {
      e->hasElse = true;
      adopt(*e, expression());
    }
    expectWord("END", "to close CASE");
    return e;
  }

  ExprPtr castExpression() {
    const Token& t = take();  // CAST or CONVERT
    bool isCast = t.is("CAST");
    take();  // (
    ExprPtr e = make(ExprKind::Cast, t);
    adopt(*e, expression());
    // CAST(value AS type) and CONVERT(value, type) differ in this separator alone and give the
    // same node.
    if (isCast) {
      expectWord("AS", "in CAST");
    } else {
      expectSymbol(",", "in CONVERT");
    }
    const Token& typeToken = current();
    const std::size_t typeStart = pos_;
    std::optional<FieldDef> type = readType(tokens_, pos_);
    if (!type) failAt(typeToken, "unknown type " + describe(typeToken) + " in " + t.text);
    e->type = *type;
    // readType has moved the position over the type. A bare CHAR is one token and CHAR(10) is
    // four, so more than one token counts as a type written with its size.
    e->typeSized = pos_ - typeStart > 1;
    expectSymbol(")", "to close " + t.text);
    return e;
  }

  ExprPtr callExpression() {
    const Token& name = take();
    ExprPtr e = make(ExprKind::Call, name, name.text);
    take();  // (
    // Aggregates inside a query go to SQLite as part of its token range and do not come through
    // here, so this call stands where there are no rows to count.
    if (current().isSymbol("*") || current().is("DISTINCT")) {
      fail("aggregate " + name.text + "(" + current().text + " ...) outside a query");
    }
    if (name.is("POSITION")) {
      // POSITION(a IN b) as SQL writes it, or POSITION(a, b): the needle stops before IN.
      adopt(*e, concatenation());
      if (!acceptWord("IN")) expectSymbol(",", "after the first argument of POSITION");
      adopt(*e, expression());
      expectSymbol(")", "after the arguments of POSITION");
      return e;
    }
    if ((name.is("TIMESTAMPADD") || name.is("TIMESTAMPDIFF")) &&
        current().kind == TokenKind::Word && ahead(1).isSymbol(",")) {
      // The interval stands bare (DAY, SQL_TSI_DAY); the function takes it as text.
      const Token& interval = take();
      // As an expression the bare word would be read as a variable. "TIMESTAMPADD(DAY, 1, d)" gets
      // the text DAY as its first argument, and the loop below reads the other two.
      adopt(*e, make(ExprKind::String, interval, interval.text));
      take();  // ,
    }
    if (!acceptSymbol(")")) {
      do {
        adopt(*e, expression());
      } while (acceptSymbol(","));
      expectSymbol(")", "after the arguments of " + name.text);
    }
    return e;
  }

  std::string_view source_;
  std::vector<Token> tokens_;
  std::size_t pos_ = 0;
  std::size_t statementFirst_ = 0;  // token index
  int nesting_ = 0;  // statements, expressions and operands being parsed inside each other
};

}  // namespace

Block parseScript(std::string_view text, SourcePosition start) {
  return Parser(text, start).script();
}

Block parseRoutineBody(std::string_view body) { return Parser(body).routineBody(); }

// Owns the copy of the text that its parser views. text must stay declared before parser, since
// members are initialised in that order, and an Impl must not be moved, because a short string
// keeps its characters inside the object.
struct StatementReader::Impl {
  Impl(std::string_view t, SourcePosition start) : text(t), parser(text, start) {}
  std::string text;
  Parser parser;
};

StatementReader::StatementReader(std::string_view text, SourcePosition start)
    : impl_(std::make_unique<Impl>(text, start)) {}

// Defined here, where Impl is complete, as unique_ptr needs for deleting it.
StatementReader::~StatementReader() = default;

namespace {

StatementReader::Piece pieceOf(StatementPtr s, std::string_view text) {
  StatementReader::Piece piece;
  piece.text = text.substr(s->sourceBegin, s->sourceEnd - s->sourceBegin);
  piece.line = s->line;
  piece.column = s->column;
  piece.begin = s->sourceBegin;
  piece.end = s->sourceEnd;
  piece.isReturn = std::holds_alternative<ReturnStatement>(s->body);
  // Comes last: s is null after the move, and the lines above still read from it.
  piece.statement = std::move(s);
  return piece;
}

}  // namespace

std::optional<StatementReader::Piece> StatementReader::next() {
  // A parse error passes through to the caller, who can then use skipBrokenStatement() to get past
  // the statement.
  StatementPtr s = impl_->parser.nextTopLevel();
  if (!s) return std::nullopt;
  return pieceOf(std::move(s), impl_->text);
}

// Meant for the moment after next() has thrown, since it works from the start noted for that
// statement. The piece carries the text and position but no parsed statement, and next() goes on
// behind it.
StatementReader::Piece StatementReader::skipBrokenStatement() {
  Parser& parser = impl_->parser;
  const Token& first = parser.statementStart();
  Piece piece;
  piece.begin = first.offset;
  // For a block that is never closed the end is npos; the minimum turns that into the end of the
  // text, so the piece takes all that is left.
  piece.end = std::min(parser.brokenStatementEnd(), impl_->text.size());
  piece.text = impl_->text.substr(piece.begin, piece.end - piece.begin);
  piece.line = first.line;
  piece.column = first.column;
  parser.skipTo(piece.end);
  return piece;
}

namespace {

// Words after which a statement begins inside a block.
bool beginsStatements(const Token& t) {
  if (t.kind == TokenKind::Semicolon) return true;
  // ALL is in the list for CATCH ALL, after which the handler begins.
  for (std::string_view word : {"THEN", "ELSE", "DO", "BEGIN", "TRY", "ALL"}) {
    if (t.is(word)) return true;
  }
  return false;
}

// Where a statement whose first token is tokens[first] ends by its words alone, for a
// statement that does not parse: just after the ";" that follows the END closing every block
// it opens (BEGIN, TRY, IF, WHILE, CASE), or the first ";" when it opens none, or the end of
// the text when it opens none and has no ";". npos when the text stops inside a block.
std::size_t endByBlockWords(const std::vector<Token>& tokens, std::size_t first) {
  std::vector<bool> open;  // the blocks open at this token, innermost last: true for a CASE
  for (std::size_t i = first; i < tokens.size() && tokens[i].kind != TokenKind::End; ++i) {
    const Token& t = tokens[i];
    const Token& next = tokens[std::min(i + 1, tokens.size() - 1)];
    // IF and WHILE open a block only where a statement begins. In "DROP TABLE IF EXISTS t" IF is
    // an ordinary word, and counting it would make the statement wait for an END that does not
    // come.
    const bool statementStart = i == first || beginsStatements(tokens[i - 1]);
    if (t.kind == TokenKind::Semicolon) {
      // Inside an open block a semicolon only separates statements and is passed over.
      if (open.empty()) return t.offset + t.length;
    } else if (t.is("BEGIN")) {
      // The same test as in beginStatement: a transaction has no END, so it opens nothing.
      const bool transaction = next.is("TRANSACTION") || next.is("TRAN") || next.is("WORK") ||
                               next.kind == TokenKind::Semicolon;
      if (!transaction) open.push_back(false);
    } else if (t.is("CASE")) {
      // CASE has an END of its own; without counting it, that END would close the block around it.
      open.push_back(true);
    } else if (t.is("TRY") || (statementStart && (t.is("IF") || t.is("WHILE")))) {
      open.push_back(false);
    } else if (t.is("END") && !open.empty()) {
      const bool closesCase = open.back();
      open.pop_back();
      // The END of a CASE does not end the statement even when nothing else is open: "x = CASE ...
      // END + 1;" runs on to its semicolon.
      if (closesCase) continue;
      // The word belongs to this END. Skipping it keeps the TRY of END TRY from opening a new
      // block and puts i just before a possible semicolon. In "IF a THEN x = ; END IF; y = 1;" the
      // broken part ends after "END IF;" and y = 1 is kept.
      if (next.is("IF") || next.is("WHILE") || next.is("TRY")) ++i;
      // The END of the outermost block ends the statement, its ";" (which may be left out)
      // included.
      if (open.empty()) {
        const Token& after = tokens[std::min(i + 1, tokens.size() - 1)];
        const Token& last = after.kind == TokenKind::Semicolon ? after : tokens[i];
        return last.offset + last.length;
      }
    }
  }
  // The text ends: inside a block the statement waits for its END; otherwise it ends here.
  if (!open.empty() || first + 1 >= tokens.size()) return std::string_view::npos;
  // The token before the End mark is the last one of the text.
  const Token& last = tokens[tokens.size() - 2];
  return last.offset + last.length;
}

// The shape of `text`; the statements it reads are added to `statements`.
ScriptTextShape shapeAndStatements(std::string_view text, SourcePosition start,
                                   std::vector<StatementReader::Piece>& statements) {
  // An optional, because the constructor may throw inside the first try while the parser is still
  // needed in the second one and its handler.
  std::optional<Parser> parser;
  try {
    parser.emplace(text, start);
  } catch (const engine::Error& e) {
    // A string, quoted name or comment still open at the end waits for its closing mark.
    std::string_view message = e.what();
    // Only the last words of the message tell an unclosed string, name or comment from other
    // errors of tokenize, so the wording there and here has to stay the same.
    constexpr std::string_view open = "is not closed";
    bool unfinished = message.size() >= open.size() &&
                      message.substr(message.size() - open.size()) == open;
    return {unfinished ? ScriptTextState::Unfinished : ScriptTextState::Broken, false};
  }
  if (!parser->hasTokens()) return {ScriptTextState::Blank, false};
  bool semicolon = parser->endsWithSemicolon();
  try {
    while (StatementPtr s = parser->nextTopLevel())
      statements.push_back(pieceOf(std::move(s), text));
  } catch (const engine::Error&) {
    // A block that does not parse waits for its END, so that none of it runs on its own.
    const bool unfinished =
        parser->atEnd() || parser->brokenStatementEnd() == std::string_view::npos;
    // "x =" stops at the end of the text and is unfinished: more input may complete it. "x = );"
    // fails at the parenthesis with a semicolon still to come, so it is broken.
    return {unfinished ? ScriptTextState::Unfinished : ScriptTextState::Broken, semicolon};
  }
  return {ScriptTextState::Complete, semicolon};
}

}  // namespace

ScriptTextReading readScriptText(std::string_view text, SourcePosition start) {
  ScriptTextReading reading;
  reading.shape = shapeAndStatements(text, start, reading.statements);
  // The list may hold statements read before the error; they are dropped, so that a caller gets
  // either all statements of the text or none.
  if (reading.shape.state != ScriptTextState::Complete) reading.statements.clear();
  return reading;
}

std::vector<std::string> splitStatements(std::string_view text) {
  std::vector<std::string> out;
  // The whole text is parsed before the first piece is cut, so an error anywhere gives no pieces
  // at all. Each piece includes its semicolon if it has one.
  for (const StatementPtr& s : parseScript(text)) {
    out.emplace_back(text.substr(s->sourceBegin, s->sourceEnd - s->sourceBegin));
  }
  return out;
}

}  // namespace engine::script
