// The engine's exact SUM, TOTAL and AVG measured against SQLite's own.
//
// One store file holds a table of N rows with a column of three-decimal quantities as a
// Numeric(12,3) column stores them (doubles). Two connections read it: one as SQLite comes,
// one with the engine's functions registered (its SUM exact). Each query runs R rounds on each
// connection in turn, after a warm-up, and the best time of each side counts. The engine's
// SUM must equal the exact sum of the quantities (kept in whole thousandths while filling);
// a benchmark that measures a wrong sum is broken.
//
//   bench_sum [--rows N] [--rounds R] [--work DIR]   (default 1000000 rows, 5 rounds)
//
// Wall-clock and processor time are printed side by side; the store file is in a work
// directory on disk unless --work names another.
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/functions/environment.h"
#include "engine/functions/sqlite_functions.h"
#include "tools/bench_common/bench_run.h"

namespace {

void exec(sqlite3* db, const std::string& sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::string message = err ? err : "?";
    sqlite3_free(err);
    throw std::runtime_error(sql + ": " + message);
  }
}

sqlite3* open(const std::filesystem::path& file) {
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) {
    sqlite3_close(db);
    throw std::runtime_error("cannot open " + file.string());
  }
  exec(db, "PRAGMA cache_size = -262144");  // the whole table stays in memory
  return db;
}

sqlite3_stmt* prepare(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
    sqlite3_finalize(s);
    throw std::runtime_error(sql + ": " + sqlite3_errmsg(db));
  }
  return s;
}

// Fills the table; returns the exact sum of its quantities in thousandths.
std::int64_t fill(sqlite3* db, long rows) {
  exec(db, "CREATE TABLE m (id INTEGER PRIMARY KEY, q REAL)");
  exec(db, "BEGIN");
  sqlite3_stmt* insert = prepare(db, "INSERT INTO m (q) VALUES (?)");
  std::mt19937_64 random(42);
  std::uniform_int_distribution<std::int64_t> thousandths(-1'000'000, 99'999'999);
  std::int64_t sum = 0;
  for (long i = 0; i < rows; ++i) {
    const std::int64_t n = thousandths(random);
    sum += n;
    sqlite3_bind_double(insert, 1, static_cast<double>(n) / 1000.0);
    if (sqlite3_step(insert) != SQLITE_DONE) {
      sqlite3_finalize(insert);
      throw std::runtime_error(std::string("insert: ") + sqlite3_errmsg(db));
    }
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  exec(db, "COMMIT");
  return sum;
}

struct Run {
  bench::Times times;
  double value = 0;
  std::string text;  // as SQLite shows the result
};

// One run of `sql` to its end: its times and the first column of its row.
Run timed(sqlite3* db, const std::string& sql) {
  const bench::Stopwatch watch;
  sqlite3_stmt* s = prepare(db, sql);
  if (sqlite3_step(s) != SQLITE_ROW) {
    sqlite3_finalize(s);
    throw std::runtime_error(sql + ": " + sqlite3_errmsg(db));
  }
  Run run;
  run.value = sqlite3_column_double(s, 0);
  const unsigned char* t = sqlite3_column_text(s, 0);
  run.text = t ? reinterpret_cast<const char*>(t) : "NULL";
  sqlite3_finalize(s);
  run.times = watch.elapsed();
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  bench::Options options;
  options.rows = {1000000};
  options.rounds = 5;
  options.work = bench::defaultWorkDirectory("bench-sum");
  if (!bench::parseOptions(argc, argv, options, "bench_sum [--rows N] [--rounds R] [--work DIR]"))
    return 2;
  const long rows = options.rows.front();
  const std::filesystem::path work = options.work;
  int status = 0;
  try {
    std::filesystem::remove_all(work);
    std::filesystem::create_directories(work);
    const std::filesystem::path file = work / "sum.sqlite";
    sqlite3* sqlite = open(file);
    const std::int64_t thousandths = fill(sqlite, rows);
    sqlite3* engine = open(file);
    engine::functions::FunctionEnvironment environment;
    engine::functions::registerScalarFunctions(engine, environment);

    std::printf("rows %ld, work directory %s, best of %d rounds\n", rows, work.c_str(),
                options.rounds);
    std::printf("%-6s %22s %22s %13s  %-22s %s\n", "query", "sqlite (wall, cpu)",
                "engine (wall, cpu)", "ratio", "sqlite result", "engine result");
    struct Measured {
      std::string path;
      bench::Times exact, bare;
    };
    std::vector<Measured> measured;
    for (const char* f : {"SUM", "TOTAL", "AVG"}) {
      const std::string sql = std::string("SELECT ") + f + "(q) FROM m";
      timed(sqlite, sql);  // warm-up: the pages in the cache
      timed(engine, sql);
      bench::Times bare, exact;
      Run sqliteRun, engineRun;
      for (int r = 0; r < options.rounds; ++r) {
        sqliteRun = timed(sqlite, sql);
        engineRun = timed(engine, sql);
        bare.keepBest(sqliteRun.times);
        exact.keepBest(engineRun.times);
      }
      std::printf("%-6s %9.4f s %9.4f s %9.4f s %9.4f s %6.2f %6.2f  %-22s %s\n", f, bare.wall,
                  bare.cpu, exact.wall, exact.cpu, exact.wall / bare.wall, exact.cpu / bare.cpu,
                  sqliteRun.text.c_str(), engineRun.text.c_str());
      // Both are exact doubles (below 2^53), so one division is the nearest double.
      const double expected = static_cast<double>(thousandths) / 1000.0;
      if (std::string(f) == "SUM" && engineRun.value != expected) {
        std::fprintf(stderr, "bench_sum: the engine's SUM is %s, not the exact %.3f\n",
                     engineRun.text.c_str(), expected);
        status = 1;
      }
      measured.push_back({std::string("exact ") + f + " / SQLite's " + f + ", " +
                              std::to_string(rows) + " rows",
                          exact, bare});
    }
    // No target: SQLite's sums are not exact, so the ratio is the price of exactness.
    for (const Measured& m : measured) bench::printResult(m.path, m.exact, m.bare, 0);
    sqlite3_close(engine);
    sqlite3_close(sqlite);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_sum: %s\n", e.what());
    status = 1;
  }
  std::error_code ec;
  std::filesystem::remove_all(work, ec);
  return status;
}
