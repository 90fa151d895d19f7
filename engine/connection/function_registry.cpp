#include "engine/connection/function_registry.h"

#include <string>

#include "engine/error.h"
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

Value fromSqlite(sqlite3_value* v) {
  switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: return std::monostate{};
    case SQLITE_INTEGER: return static_cast<std::int64_t>(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return sqlite3_value_double(v);
    default: {
      const unsigned char* t = sqlite3_value_text(v);
      return std::string(reinterpret_cast<const char*>(t),
                         static_cast<std::size_t>(sqlite3_value_bytes(v)));
    }
  }
}

void toSqlite(sqlite3_context* ctx, const Value& v) {
  if (auto* n = std::get_if<std::int64_t>(&v)) {
    sqlite3_result_int64(ctx, *n);
  } else if (auto* d = std::get_if<double>(&v)) {
    sqlite3_result_double(ctx, *d);
  } else if (auto* s = std::get_if<std::string>(&v)) {
    sqlite3_result_text(ctx, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
  } else {
    sqlite3_result_null(ctx);
  }
}

void callStoredFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  auto* f = static_cast<StoredFunction*>(sqlite3_user_data(ctx));
  std::vector<Value> args;
  for (int i = 0; i < argc; ++i) args.push_back(fromSqlite(argv[i]));
  try {
    toSqlite(ctx, f->interpreter->callFunction(*f->def, args));
  } catch (const Error& e) {
    // Keep the engine code through SQLite: errorFromSqlite reads the marker back.
    std::string message = store::markedMessage(e.code(), e.what());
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
  integrity::registerCascadeFunction(db_);
  script::registerTriggerFunction(db_, interpreter_, std::move(triggers));
}

void FunctionRegistry::registerStoredFunction(const script::RoutineDef& def) {
  storedFunctions_.push_back(std::make_unique<script::RoutineDef>(def));
  auto* data = new StoredFunction{&interpreter_, storedFunctions_.back().get()};
  int rc = sqlite3_create_function_v2(db_, def.name.c_str(), static_cast<int>(def.params.size()),
                                      SQLITE_UTF8, data, callStoredFunction, nullptr, nullptr,
                                      destroyStoredFunction);
  if (rc != SQLITE_OK) store::throwSqlite(db_, rc, def.name);
}

}  // namespace engine::connection
