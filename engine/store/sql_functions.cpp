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

void rtrimFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) {
    sqlite3_result_value(ctx, argv[0]);
    return;
  }
  const char* t = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
  int n = sqlite3_value_bytes(argv[0]);
  while (n > 0 && t[n - 1] == ' ') --n;
  sqlite3_result_text(ctx, t, n, SQLITE_TRANSIENT);
}

// 1 when the text, without trailing blanks, has at most argv[1] characters.
void textFitsFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const unsigned char* t = sqlite3_value_text(argv[0]);
  int n = sqlite3_value_bytes(argv[0]);
  while (n > 0 && t[n - 1] == ' ') --n;
  sqlite3_int64 limit = sqlite3_value_int64(argv[1]);
  sqlite3_int64 chars = 0;
  for (int i = 0; i < n; ++i)
    if ((t[i] & 0xC0) != 0x80) ++chars;
  sqlite3_result_int(ctx, chars <= limit);
}

void add(sqlite3* db, const char* name, int args,
         void (*fn)(sqlite3_context*, int, sqlite3_value**)) {
  int rc = sqlite3_create_function_v2(db, name, args,
                                      SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                      nullptr, fn, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) throw Error(code::SqlError, "cannot register the engine's SQL functions");
}

}  // namespace

void registerEngineFunctions(sqlite3* db) {
  add(db, "_dd_round", 2, roundFunction);
  add(db, "_dd_rtrim", 1, rtrimFunction);
  add(db, "_dd_text_fits", 2, textFitsFunction);
}

}  // namespace engine::store
