#include "engine/store/sql_functions.h"

#include "engine/error.h"
#include "engine/store/field_values.h"

namespace engine::store {

namespace {

void roundFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  int type = sqlite3_value_numeric_type(argv[0]);
  if (type == SQLITE_INTEGER) {
    sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]));
    return;
  }
  if (type != SQLITE_FLOAT) {
    // Not a number: leave it for the type check to refuse with the field's name.
    sqlite3_result_value(ctx, argv[0]);
    return;
  }
  sqlite3_result_double(
      ctx, roundHalfAwayFromZero(sqlite3_value_double(argv[0]), sqlite3_value_int(argv[1])));
}

}  // namespace

void registerEngineFunctions(sqlite3* db) {
  int rc = sqlite3_create_function_v2(db, "_dd_round", 2,
                                      SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                      nullptr, roundFunction, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) throw Error(code::SqlError, "cannot register the engine's SQL functions");
}

}  // namespace engine::store
