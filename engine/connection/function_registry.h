// The SQL functions a connection registers on its SQLite connection when it opens: the
// engine's scalar functions on every connection; on a dictionary also the integrity rules'
// cascade function, `__run_trigger` that hands a native trigger's rows to the stored body,
// and the dictionary's stored functions (and each one CREATE FUNCTION adds).
#pragma once

#include <sqlite3.h>

#include <memory>
#include <vector>

#include "engine/functions/environment.h"
#include "engine/script/host.h"
#include "engine/script/native_triggers.h"

namespace engine::script {
class Interpreter;
}

namespace engine::connection {

class FunctionRegistry {
 public:
  // `interpreter` must outlive the SQLite connection's use of it.
  FunctionRegistry(sqlite3* db, script::Interpreter& interpreter)
      : db_(db), interpreter_(interpreter) {}
  FunctionRegistry(const FunctionRegistry&) = delete;
  FunctionRegistry& operator=(const FunctionRegistry&) = delete;

  // The engine's scalar functions, reading the date format and dictionary path of `environment`.
  void registerScalarFunctions(const functions::FunctionEnvironment& environment);
  // What a dictionary connection adds: the cascade function and the trigger hand-off.
  void registerDictionaryFunctions(script::TriggerLookup triggers);
  // A stored function of the dictionary, callable from SQL under its name. Never
  // deterministic: a routine may read and write tables.
  void registerStoredFunction(const script::RoutineDef& def);

 private:
  sqlite3* db_;
  script::Interpreter& interpreter_;
  std::vector<std::unique_ptr<script::RoutineDef>> storedFunctions_;  // SQLite keeps pointers
};

}  // namespace engine::connection
