// An in-memory SQLite connection with the engine's scalar functions registered, and short
// ways to evaluate one expression or to see how a statement fails.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "engine/base/value.h"
#include "engine/functions/environment.h"
#include "engine/functions/sqlite_functions.h"

namespace engine::functions {

struct Failure {
  int code = 0;  // the engine's code, 0 when the statement did not fail
  std::string message;
};

class SqlFunctionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
    registerScalarFunctions(db_, env_);
  }
  void TearDown() override { sqlite3_close(db_); }

  // The value of `SELECT <expression>`; a failure fails the test.
  engine::Value eval(const std::string& expression) {
    sqlite3_stmt* stmt = nullptr;
    const std::string sql = "SELECT " + expression;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
      return {};
    }
    engine::Value v;
    if (sqlite3_step(stmt) == SQLITE_ROW) {
      switch (sqlite3_column_type(stmt, 0)) {
        case SQLITE_INTEGER: v = static_cast<std::int64_t>(sqlite3_column_int64(stmt, 0)); break;
        case SQLITE_FLOAT: v = sqlite3_column_double(stmt, 0); break;
        case SQLITE_NULL: break;
        default: v = std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
      }
    } else {
      ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
    }
    sqlite3_finalize(stmt);
    return v;
  }

  // How `sql` fails when it is prepared and stepped to its end.
  Failure failureOf(const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr);
    while (rc == SQLITE_OK || rc == SQLITE_ROW) rc = sqlite3_step(stmt);
    Failure f;
    if (rc != SQLITE_DONE) f = {sqlite3_extended_errcode(db_), sqlite3_errmsg(db_)};
    sqlite3_finalize(stmt);
    return f;
  }

  void exec(const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << (err ? err : "");
    }
    sqlite3_free(err);
  }

  FunctionEnvironment env_;
  sqlite3* db_ = nullptr;
};

inline engine::Value text(const char* s) { return std::string(s); }
inline engine::Value integer(std::int64_t i) { return i; }
inline const engine::Value null{};

}  // namespace engine::functions
