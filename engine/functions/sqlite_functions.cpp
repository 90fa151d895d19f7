/*
 * Puts the engine's function library on a SQLite connection and carries each call across the C
 * boundary. Registration hands SQLite a small heap binding per name and argument count; on a call,
 * invoke gets that binding back, converts the arguments, runs the shared call() and converts the
 * result or the exception. The bindings hold only pointers, so the library entries and the
 * environment must stay alive as long as the connection does.
 */
#include "engine/functions/sqlite_functions.h"

#include <new>
#include <vector>

#include "engine/base/error.h"
#include "engine/base/sqlite_value.h"
#include "engine/functions/exact_aggregates.h"
#include "engine/functions/library.h"

namespace engine::functions {

namespace {

struct Binding {
  const FunctionInfo* function;
  const FunctionEnvironment* env;
};

ScalarValue argumentOf(sqlite3_value* v) {
  engine::Value value = sqlite::valueOf(v);
  if (auto* text = std::get_if<std::string>(&value)) return ScalarValue(std::move(*text));
  return fromValue(value);
}

void invoke(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  const auto* binding = static_cast<const Binding*>(sqlite3_user_data(ctx));
  // No exception may travel through SQLite's C frames, so failures are turned into SQLite results
  // here.
  try {
    std::vector<ScalarValue> args;
    args.reserve(static_cast<std::size_t>(argc));
    for (int i = 0; i < argc; ++i) args.push_back(argumentOf(argv[i]));
    sqlite::setResult(ctx, toValue(call(*binding->function, args, *binding->env)));
  } catch (const Error& e) {
    // The message first: setting the code alone would replace it by SQLite's generic text.
    sqlite3_result_error(ctx, e.what(), -1);
    sqlite3_result_error_code(ctx, e.code());
  } catch (const std::bad_alloc&) {
    sqlite3_result_error_nomem(ctx);
  } catch (const std::exception& e) {
    sqlite3_result_error(ctx, e.what(), -1);
  }
}

void destroyBinding(void* p) { delete static_cast<Binding*>(p); }

void registerOne(sqlite3* db, const std::string& name, int argCount, const FunctionInfo& f,
                 const FunctionEnvironment& env) {
  int flags = SQLITE_UTF8;
  // SQLite accepts only deterministic functions in indexes and may reuse their results. A function
  // that reads the environment can change its answer when a setting changes, so it gets neither
  // flag.
  if (!f.readsEnvironment) flags |= SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
  auto* binding = new Binding{&f, &env};
  // SQLite takes the binding over, also when registration fails.
  const int rc = sqlite3_create_function_v2(db, name.c_str(), argCount, flags, binding, invoke,
                                            nullptr, nullptr, destroyBinding);
  if (rc != SQLITE_OK) {
    throw Error(code::FunctionArgumentInvalid,
                "the function " + name + " cannot be registered: " + sqlite3_errmsg(db), name);
  }
}

}  // namespace

void registerScalarFunctions(sqlite3* db, const FunctionEnvironment& env) {
  for (const FunctionInfo& f : scalarFunctions()) {
    if (f.sameInSqlite) continue;
    for (const std::string* name : {&f.name, &f.sqliteName}) {
      if (name->empty()) continue;
      if (f.maxArgs < 0) {
        registerOne(db, *name, -1, f, env);  // the count is checked on the call
      } else {
        // One registration per accepted count lets SQLite itself refuse a wrong count while
        // preparing the statement. ROUND, with 1 to 2 arguments, is registered twice, which also
        // replaces both built-in forms.
        for (int n = f.minArgs; n <= f.maxArgs; ++n) registerOne(db, *name, n, f, env);
      }
    }
  }
  registerExactAggregates(db);
}

std::string inDialectWords(const std::string& sqliteMessage) {
  static constexpr std::string_view kWrongCount = "wrong number of arguments to function ";
  // For a message ending in "__left()", the prefix and the parentheses are cut off, the lookup of
  // "__left" finds LEFT, and the answer speaks of LEFT.
  if (sqliteMessage.rfind(kWrongCount, 0) != 0) return sqliteMessage;
  std::string name = sqliteMessage.substr(kWrongCount.size());
  if (name.size() > 2 && name.compare(name.size() - 2, 2, "()") == 0) name.resize(name.size() - 2);
  const FunctionInfo* f = findScalarFunction(name);
  if (f == nullptr || f->sameInSqlite) return sqliteMessage;
  return std::string(kWrongCount) + f->name + "(): " + f->name + " " + argumentCountText(*f);
}

}  // namespace engine::functions
