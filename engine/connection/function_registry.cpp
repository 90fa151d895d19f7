/*
 * Connects the engine's functions to one SQLite connection. The scalar, cascade and trigger
 * functions are handed to their own modules, while each stored function is registered here with a
 * small record as its user data. When SQL calls one, SQLite passes that record to a callback,
 * which converts the arguments, runs the routine in the interpreter and returns its result or
 * error.
 */
#include "engine/connection/function_registry.h"

#include <string>

#include "engine/base/error.h"
#include "engine/base/sqlite_value.h"
#include "engine/connection/normalised_writes.h"
#include "engine/functions/sqlite_functions.h"
#include "engine/integrity/referential_integrity.h"
#include "engine/script/interpreter.h"
#include "engine/store/sqlite.h"

namespace engine::connection {

namespace {

struct StoredFunction {
  script::Interpreter* interpreter;
  const script::RoutineDef* def;
};

void callStoredFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  auto* f = static_cast<StoredFunction*>(sqlite3_user_data(ctx));
  std::vector<Value> args;
  for (int i = 0; i < argc; ++i) args.push_back(sqlite::valueOf(argv[i]));
  try {
    sqlite::setResult(ctx, f->interpreter->callFunction(*f->def, args));
  } catch (const Error& e) {
    // Keep the engine code through SQLite: errorFromSqlite reads the marker back.
    std::string message = store::markedMessage(e.code(), e.what());
    // SQLite copies the text, so the local string may end with this block. No exception may leave
    // this callback, because its caller is SQLite's C code.
    sqlite3_result_error(ctx, message.c_str(), static_cast<int>(message.size()));
  } catch (const std::exception& e) {
    sqlite3_result_error(ctx, e.what(), -1);
  }
}

void destroyStoredFunction(void* p) { delete static_cast<StoredFunction*>(p); }

}  // namespace

void FunctionRegistry::registerScalarFunctions(const functions::FunctionEnvironment& environment) {
  functions::registerScalarFunctions(db_, environment);
}

void FunctionRegistry::registerDictionaryFunctions(script::TriggerLookup triggers) {
  integrity::registerCascadeFunction(db_, normaliseWrites);
  script::registerTriggerFunction(db_, interpreter_, std::move(triggers));
}

void FunctionRegistry::registerStoredFunction(const script::RoutineDef& def) {
  // The copy lives on the heap, so its address stays valid when the vector grows.
  storedFunctions_.push_back(std::make_unique<script::RoutineDef>(def));
  auto* data = new StoredFunction{&interpreter_, storedFunctions_.back().get()};
  int rc = sqlite3_create_function_v2(db_, def.name.c_str(), static_cast<int>(def.params.size()),
                                      SQLITE_UTF8, data, callStoredFunction, nullptr, nullptr,
                                      destroyStoredFunction);
  // SQLite has already run destroyStoredFunction on `data` when registration fails; deleting it
  // here would free it twice.
  if (rc != SQLITE_OK) store::throwSqlite(db_, rc, def.name);
}

}  // namespace engine::connection
