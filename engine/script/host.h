// The seam between the script runner and the engine that stores dictionaries.
//
// The runner parses a script of the dialect, runs its procedural parts itself and hands every
// query, data change and dictionary object to a ScriptHost. The engine's connection implements
// the host; tests implement it on a plain in-memory SQLite database.
//
// Everything a host receives is already translated: SQL text is SQLite's language, named
// parameters and variables stand in it as ":name" or "@name" (always lower case, prefix
// included), and their values arrive beside it in `Params`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/row_sink.h"
#include "engine/base/schema.h"
#include "engine/base/value.h"
#include "engine/functions/environment.h"

namespace engine::script {

// Values bound by name into one statement; each name carries its prefix (":name", "@name")
// exactly as it stands in the statement text.
using Params = std::vector<std::pair<std::string, engine::Value>>;

// Receives the result of a query (engine/base/row_sink.h).
using RowSink = engine::RowSink;

// A parameter of a stored routine, with its declared type as written ("Char(5)").
struct RoutineParam {
  std::string name;  // as declared, a leading "@" included where it stands
  std::string type;
};

// A stored procedure or function. `body` is the routine's source text from BEGIN to END
// inclusive, kept as written so that the catalog can store it and the runner re-parse it.
struct RoutineDef {
  std::string name;
  std::vector<RoutineParam> params;
  std::string returnType;  // functions only; empty for procedures
  std::string body;
};

enum class TriggerTiming { Before, After, InsteadOf };
enum class TriggerEvent { Insert, Update, Delete };

struct TriggerDef {
  std::string name;
  std::string table;
  TriggerTiming timing = TriggerTiming::After;
  TriggerEvent event = TriggerEvent::Insert;
  std::string body;  // BEGIN ... END as written
  bool noMemos = false;
  bool noTransaction = false;
  int priority = 1;
};

struct ViewDef {
  std::string name;
  std::vector<std::string> columns;  // the column list written after the name; may be empty
  std::string sqliteSelect;  // the view's query translated to SQLite
  std::string sourceText;    // the whole CREATE VIEW statement as written
};

// GRANT privilege [(columns)] ON object TO grantee.
struct GrantDef {
  std::string privilege;             // "SELECT", "UPDATE", "INSERT", "DELETE", "EXECUTE", "ALL"
  std::vector<std::string> columns;  // empty: the whole object
  std::string object;
  std::string grantee;  // brackets removed: "PUBLIC"
};

class ScriptHost {
 public:
  virtual ~ScriptHost() = default;

  // Runs one statement of SQLite's language. Rows of a query go to `sink` when it is given and
  // are discarded otherwise. Failures are thrown as engine::Error.
  virtual void execute(const std::string& sqliteSql, const Params& params, RowSink* sink) = 0;

  virtual void beginTransaction() = 0;
  virtual void commit() = 0;
  virtual void rollback() = 0;
  virtual bool inTransaction() = 0;

  // SELECT ... INTO table FROM ...: `sqliteSelect` is the SELECT without its INTO clause. Its
  // rows go into the table `table`, which the host creates with the selected columns (their
  // names and the types of the fields they come from). Returns the number of rows copied.
  // The default refuses: a host without tables of its own cannot create one.
  virtual std::int64_t selectIntoTable(const std::string& table, const std::string& sqliteSelect,
                                       const Params& params);

  // CREATE DATABASE "path" PASSWORD '...' ENCRYPT False. `path` is as written in the script.
  virtual void createDatabase(const std::string& path, const std::string& password,
                              bool encrypt) = 0;
  // CREATE TABLE ... IN DATABASE.
  virtual void createTable(const engine::TableDef& def) = 0;
  // EXECUTE PROCEDURE sp_X(...) for the engine's own procedures (names beginning "sp_" that the
  // dictionary does not define itself).
  virtual void callSystemProcedure(const std::string& name, const std::vector<engine::Value>& args,
                                   RowSink* sink) = 0;

  // Dictionary objects, stored by the engine.
  virtual void createProcedure(const RoutineDef& def) = 0;
  virtual void createFunction(const RoutineDef& def) = 0;
  virtual void createTrigger(const TriggerDef& def) = 0;
  virtual void createView(const ViewDef& def) = 0;
  virtual void grant(const GrantDef& def) = 0;

  // A stored procedure or function of the dictionary, or nullopt when there is none.
  virtual std::optional<RoutineDef> findProcedure(const std::string& name) = 0;
  virtual std::optional<RoutineDef> findFunction(const std::string& name) = 0;

  // Around the body of every stored routine and trigger the runtime runs, so that the host can
  // apply the dictionary's rights inside it and check the caller's right to execute it (it
  // throws to refuse). The default does nothing.
  virtual void enterRoutine(const std::string& name, bool isTrigger) {
    (void)name;
    (void)isTrigger;
  }
  virtual void leaveRoutine() {}

  // The date format and dictionary path that built-in functions read when the runtime calls
  // them itself. The default is the shipped date format and no dictionary.
  virtual const engine::functions::FunctionEnvironment& functionEnvironment();
};

}  // namespace engine::script
