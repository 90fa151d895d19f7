// The engine's exact SUM, TOTAL and AVG measured against SQLite's own.
//
// One store file holds a table of N rows with a column of three-decimal quantities as a
// Numeric(12,3) column stores them (doubles). Two connections read it: one as SQLite comes,
// one with the engine's functions registered (its SUM exact). Each query runs R rounds on each
// connection in turn, after a warm-up, and the best time of each side is compared.
// Usage: bench_sum [rows] [rounds]   (default 1000000 rows, 5 rounds)
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

#include "engine/functions/environment.h"
#include "engine/functions/sqlite_functions.h"

namespace {

void exec(sqlite3* db, const std::string& sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::string message = err ? err : "?";
    sqlite3_free(err);
    throw std::runtime_error(sql + ": " + message);
  }
}

sqlite3* open(const std::string& file) {
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) throw std::runtime_error("cannot open " + file);
  exec(db, "PRAGMA cache_size = -262144");  // the whole table stays in memory
  return db;
}

void fill(sqlite3* db, long rows) {
  exec(db, "CREATE TABLE m (id INTEGER PRIMARY KEY, q REAL)");
  exec(db, "BEGIN");
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO m (q) VALUES (?)", -1, &insert, nullptr);
  std::mt19937_64 random(42);
  std::uniform_int_distribution<long> thousandths(-1'000'000, 99'999'999);
  for (long i = 0; i < rows; ++i) {
    sqlite3_bind_double(insert, 1, static_cast<double>(thousandths(random)) / 1000.0);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  exec(db, "COMMIT");
}

// Seconds for one run of `sql` to its end; `text` gets the first column of its row.
double timed(sqlite3* db, const char* sql, std::string& text) {
  const auto start = std::chrono::steady_clock::now();
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
  if (sqlite3_step(s) == SQLITE_ROW) {
    const unsigned char* t = sqlite3_column_text(s, 0);
    text = t ? reinterpret_cast<const char*>(t) : "NULL";
  }
  sqlite3_finalize(s);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const long rows = argc > 1 ? std::atol(argv[1]) : 1'000'000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                     ("bench_sum-" + std::to_string(getpid()) + ".db");
  try {
    sqlite3* sqlite = open(file.string());
    fill(sqlite, rows);
    sqlite3* engine = open(file.string());
    engine::functions::FunctionEnvironment environment;
    engine::functions::registerScalarFunctions(engine, environment);

    std::printf("%ld rows, best of %d rounds\n", rows, rounds);
    std::printf("%-8s %12s %12s %7s  %-22s %s\n", "query", "sqlite s", "engine s", "ratio",
                "sqlite result", "engine result");
    for (const char* f : {"SUM", "TOTAL", "AVG"}) {
      const std::string sql = std::string("SELECT ") + f + "(q) FROM m";
      std::string sqliteText, engineText;
      timed(sqlite, sql.c_str(), sqliteText);  // warm-up: the pages in the cache
      timed(engine, sql.c_str(), engineText);
      double best[2] = {1e9, 1e9};
      for (int r = 0; r < rounds; ++r) {
        best[0] = std::min(best[0], timed(sqlite, sql.c_str(), sqliteText));
        best[1] = std::min(best[1], timed(engine, sql.c_str(), engineText));
      }
      std::printf("%-8s %12.4f %12.4f %6.2fx  %-22s %s\n", f, best[0], best[1],
                  best[1] / best[0], sqliteText.c_str(), engineText.c_str());
    }
    sqlite3_close(engine);
    sqlite3_close(sqlite);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_sum: %s\n", e.what());
    std::filesystem::remove(file);
    return 1;
  }
  std::filesystem::remove(file);
  return 0;
}
