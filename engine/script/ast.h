// The parsed form of a script and of the body of a stored routine: a tree of statements whose
// expressions the interpreter computes itself and whose queries and data changes go to SQLite.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/base/schema.h"
#include "engine/script/host.h"
#include "engine/script/translate.h"

namespace engine::script {

// ---- Expressions --------------------------------------------------------------------------

struct Expr;
using ExprPtr = std::unique_ptr<Expr>;

enum class ExprKind {
  Number,    // text: the literal as written
  String,    // text: the value
  Null,
  Boolean,   // text: "1" or "0"
  Variable,  // text: the binding name ("@x", ":x" or a bare "x")
  RowColumn, // text: "__new", "__old", "__input" or a cursor, lower case; rowColumn: the column
  Fetch,     // text: the cursor, lower case: moves to its next row, true while there is one
  Unary,     // text: "-", "+", "NOT"; args[0]
  Binary,    // text: "+", "-", "*", "/", "%", "||", "=", "<>", "<", "<=", ">", ">=", "AND",
             //       "OR", "LIKE", "NOT LIKE"; args[0], args[1]
  IsNull,    // args[0]; negated for IS NOT NULL
  Between,   // args[0] BETWEEN args[1] AND args[2]; negated for NOT BETWEEN
  InList,    // args[0] IN (args[1..]); negated for NOT IN
  Case,      // args: [subject or none] then WHEN/THEN pairs then [ELSE]; see `hasSubject`,
             //       `hasElse`
  Cast,      // args[0] converted to `type`
  Call,      // text: the function name as written; args
  Sql,       // a piece that SQLite computes: `sql` (subqueries, EXISTS, and the like); when
             //       it only reads one column of a routine's row, ( SELECT c FROM __new ),
             //       text and rowColumn name them as for RowColumn (see Interpreter::evaluate)
};

struct Expr {
  ExprKind kind = ExprKind::Null;
  std::string text;
  std::string rowColumn;
  std::vector<ExprPtr> args;
  bool negated = false;
  bool hasSubject = false;
  bool hasElse = false;
  FieldDef type;
  bool typeSized = false;  // Cast: the type was written with its length or decimals
  SqlText sql;
  int line = 0;
  int column = 0;
  // Levels of the tree from this node down (1 for a leaf): the parser keeps it within
  // MaxNesting, so that walking and destroying the tree recursively stays within the stack.
  int height = 1;
};

// ---- Statements ---------------------------------------------------------------------------

struct Statement;
using StatementPtr = std::unique_ptr<Statement>;
using Block = std::vector<StatementPtr>;

// A query or a data change: anything the dialect does not handle itself goes to SQLite.
struct SqlStatement {
  SqlText sql;
};
// SELECT ... INTO @a, @b FROM ...: the first row's values go to the variables.
struct SelectIntoStatement {
  SqlText sql;
  std::vector<std::string> targets;
};
// SELECT ... INTO table FROM ...: a new table with the selected columns and rows (see
// ScriptHost::selectIntoTable). `query` is the SELECT without its INTO clause.
struct SelectIntoTableStatement {
  std::string table;
  SqlText query;
};
struct TransactionStatement {
  enum Op { Begin, Commit, Rollback } op = Begin;
};
struct TryStatement {
  Block body;
  Block handler;
};
// RAISE; re-raises the error being handled. RAISE name(code, message); raises one's own.
struct RaiseStatement {
  bool rethrow = true;
  std::string name;
  ExprPtr code;
  ExprPtr message;
};
struct IfStatement {
  std::vector<std::pair<ExprPtr, Block>> branches;  // IF and every ELSEIF
  Block otherwise;
  bool hasElse = false;
};
struct WhileStatement {
  ExprPtr condition;
  Block body;
};
struct BlockStatement {
  Block body;
};
struct DeclareStatement {
  std::vector<std::string> names;  // binding names
  FieldDef type;
  ExprPtr initial;  // may be null
};
// DECLARE c CURSOR [AS SELECT ...]; OPEN c [AS SELECT ...]; FETCH c; CLOSE c;
struct CursorStatement {
  enum Op { Declare, Open, Fetch, Close } op = Declare;
  std::string name;  // lower case
  std::optional<SqlText> query;
};
struct AssignStatement {
  std::string target;  // binding name
  ExprPtr value;
};
struct ReturnStatement {
  ExprPtr value;  // may be null
};
struct LoopControlStatement {
  bool isBreak = true;  // BREAK or CONTINUE
};
struct CreateDatabaseStatement {
  ExprPtr path;
  ExprPtr password;
  bool encrypt = false;
};
struct CreateTableStatement {
  TableDef table;
};
struct CreateRoutineStatement {
  RoutineDef routine;
  bool isFunction = false;
};
struct CreateTriggerStatement {
  TriggerDef trigger;
};
struct CreateViewStatement {
  ViewDef view;
};
struct GrantStatement {
  std::vector<GrantDef> grants;
};
struct ExecuteProcedureStatement {
  std::string name;
  std::vector<ExprPtr> args;
};

using StatementBody =
    std::variant<SqlStatement, SelectIntoStatement, SelectIntoTableStatement, TransactionStatement,
                 TryStatement, RaiseStatement, IfStatement, WhileStatement, BlockStatement,
                 DeclareStatement, CursorStatement,
                 AssignStatement, ReturnStatement, LoopControlStatement, CreateDatabaseStatement,
                 CreateTableStatement, CreateRoutineStatement, CreateTriggerStatement,
                 CreateViewStatement, GrantStatement, ExecuteProcedureStatement>;

struct Statement {
  StatementBody body;
  int line = 0;
  int column = 0;
  // Where the statement stands in the parsed text, its ";" included.
  std::size_t sourceBegin = 0;
  std::size_t sourceEnd = 0;
};

}  // namespace engine::script
