// Appends N rows (default 1,000,000) of five fields through TAdsTable into a dictionary table,
// and the same rows through one prepared INSERT into a plain SQLite table of the same columns
// (types and collations), each inside one transaction, and prints the rates and their ratio
// (component / raw). A third line shows a prepared insert into a dictionary table: the store's
// own per-row work (row check, normalising trigger) without the component.
//
//   bench_table_insert [--rows N] [--rounds R] [--work DIR]
//
// The dictionary table carries everything a real one does: collations, the row check and the
// normalising trigger, and the .adt/.adi pair. Neither table has an index, as a bulk load into
// a fresh table would not. Wall-clock and processor time are printed side by side; the work
// directory is on disk unless --work names another. The machine is shared, so each
// measurement runs R times (default 3, interleaved, each into a new file) and the best time
// of each counts.
#include <sodium.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <string>

#include "engine/base/error.h"
#include "engine/components/ads_connection.h"
#include "engine/components/ads_query.h"
#include "engine/components/ads_table.h"
#include "engine/connection/session.h"
#include "engine/settings/settings.h"
#include "engine/store/collation.h"
#include "engine/store/dictionary.h"
#include "tools/bench_common/bare_loader.h"
#include "tools/bench_common/bench_run.h"

namespace {

struct Row {
  std::string code;
  std::string name;
  std::int64_t count;
  double price;
  std::int64_t group;
};

Row makeRow(long i) {
  char code[32];
  std::snprintf(code, sizeof code, "K%08ld", i);
  return {std::string(code).substr(0, 10), "polozka " + std::to_string(i % 9973), i % 100000,
          static_cast<double>(i % 100000) / 100.0, i % 300};
}

bench::Times rawInsert(const std::filesystem::path& file, long rows) {
  sqlite3* db = bench::openBareDatabase(file);
  sqlite3_exec(db,
               "CREATE TABLE t (code TEXT COLLATE brv_char, name TEXT COLLATE brv_char, "
               "cnt INTEGER, price REAL, grp INTEGER)",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?, ?, ?, ?, ?)", -1, &stmt, nullptr);
  const bench::Stopwatch watch;
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  for (long i = 0; i < rows; ++i) {
    Row r = makeRow(i);
    sqlite3_bind_text(stmt, 1, r.code.data(), static_cast<int>(r.code.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 2, r.name.data(), static_cast<int>(r.name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(stmt, 3, r.count);
    sqlite3_bind_double(stmt, 4, r.price);
    sqlite3_bind_int64(stmt, 5, r.group);
    if (sqlite3_step(stmt) != SQLITE_DONE) {
      std::fprintf(stderr, "raw insert failed: %s\n", sqlite3_errmsg(db));
      std::exit(1);
    }
    sqlite3_reset(stmt);
  }
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  const bench::Times t = watch.elapsed();
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return t;
}

// The same prepared insert into a dictionary table: what the store's own rules cost.
bench::Times storeInsert(TAdsConnection& c, long rows) {
  sqlite3* db = engine::connection::sessionOf(*c.Handle()).db();
  c.Execute(
      "CREATE TABLE s (code Char(10), name Char(30), cnt Integer, price Numeric(9, 2), "
      "grp Short) IN DATABASE;");
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO s VALUES (?, ?, ?, ?, ?)", -1, &stmt, nullptr);
  const bench::Stopwatch watch;
  c.BeginTransaction();
  for (long i = 0; i < rows; ++i) {
    Row r = makeRow(i);
    sqlite3_bind_text(stmt, 1, r.code.data(), static_cast<int>(r.code.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 2, r.name.data(), static_cast<int>(r.name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(stmt, 3, r.count);
    sqlite3_bind_double(stmt, 4, r.price);
    sqlite3_bind_int64(stmt, 5, r.group);
    if (sqlite3_step(stmt) != SQLITE_DONE) {
      std::fprintf(stderr, "store insert failed: %s\n", sqlite3_errmsg(db));
      std::exit(1);
    }
    sqlite3_reset(stmt);
  }
  c.Commit();
  const bench::Times t = watch.elapsed();
  sqlite3_finalize(stmt);
  return t;
}

bench::Times componentInsert(const std::filesystem::path& dir, long rows, bench::Times& store) {
  std::filesystem::path dict = dir / "bench.add";
  TAdsQuery create;
  create.DatabaseName = dir.string();
  create.SQL.Add("CREATE DATABASE \"" + dict.string() + "\" PASSWORD 'bench' ENCRYPT False;");
  create.ExecSQL();
  TAdsConnection c;
  c.ConnectPath = dict.string();
  c.Password = "bench";
  c.Connect();
  c.Execute(
      "CREATE TABLE t (code Char(10), name Char(30), cnt Integer, price Numeric(9, 2), "
      "grp Short) IN DATABASE;");
  TAdsTable t(&c);
  t.TableName = "t";
  t.Open();
  TField& code = t.FieldByName("code");
  TField& name = t.FieldByName("name");
  TField& cnt = t.FieldByName("cnt");
  TField& price = t.FieldByName("price");
  TField& grp = t.FieldByName("grp");
  const bench::Stopwatch watch;
  c.BeginTransaction();
  for (long i = 0; i < rows; ++i) {
    Row r = makeRow(i);
    t.Append();
    code.SetValue(std::move(r.code));
    name.SetValue(std::move(r.name));
    cnt.SetValue(r.count);
    price.SetValue(r.price);
    grp.SetValue(r.group);
    t.Post();
  }
  c.Commit();
  const bench::Times s = watch.elapsed();
  if (t.RecordCount() != rows) {
    std::fprintf(stderr, "component insert stored %d rows, not %ld\n", t.RecordCount(), rows);
    std::exit(1);
  }
  store = storeInsert(c, rows);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  bench::Options options;
  options.rows = {1000000};
  options.work = bench::defaultWorkDirectory("bench-insert");
  if (!bench::parseOptions(argc, argv, options,
                           "bench_table_insert [--rows N] [--rounds R] [--work DIR]"))
    return 2;
  const long rows = options.rows.front();
  const std::filesystem::path work = options.work;
  // One login per round only; its cost is not what this measures.
  engine::setPasswordHashCost({crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN});
  bench::Times raw, store, component;
  try {
    for (int round = 0; round < options.rounds; ++round) {
      std::filesystem::remove_all(work);
      std::filesystem::create_directories(work);
      raw.keepBest(rawInsert(work / "raw.sqlite", rows));
      bench::Times storeRound;
      component.keepBest(componentInsert(work, rows, storeRound));
      store.keepBest(storeRound);
    }
    std::printf("rows %ld, work directory %s, best of %d rounds (wall clock, processor)\n", rows,
                work.c_str(), options.rounds);
    auto line = [&](const char* what, const bench::Times& t) {
      std::printf("%-42s %7.2f s %7.2f s  %.0f rows/s\n", what, t.wall, t.cpu, rows / t.wall);
    };
    line("raw prepared insert", raw);
    line("prepared insert into a dictionary table", store);
    line("TAdsTable append", component);
    std::printf("ratio (component / raw)  %.2f wall clock, %.2f processor  (target: at most 1.30)\n",
                component.wall / raw.wall, component.cpu / raw.cpu);
    bench::printResult("TAdsTable append / raw prepared insert", component, raw, 1.3);
  } catch (const engine::Error& e) {
    std::fprintf(stderr, "error %d: %s\n", e.code(), e.what());
    return 1;
  }
  std::filesystem::remove_all(work);
  return 0;
}
