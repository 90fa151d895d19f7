// The reindex program's complete reindex measured against SQLite's own REINDEX.
//
// One year dictionary made by the scripts receives the movement rows (receipt, issue and
// opening lines in pri_poh, vyd_poh and kar_poh, triggers off as after an import) and is
// copied twice. On one copy every table of the year is reindexed as the program's worker
// does it (fReindexTab, complete: exclusive open, rebuild, the check of every index against
// the records, the new stamp); on the other a bare store connection runs REINDEX of exactly
// the same indexes, each table in a transaction of its own. Rounds alternate between the two
// and the best round of each counts. Wall-clock time is what the user waits for; processor
// time is printed beside it, since on a machine shared with other work the wall clock also
// measures the neighbours.
//
// The dictionaries are in a work directory on disk unless --work names another.
//
// Usage: bench_reindex [--rows N] [--rounds N] [--work DIR]   (default 50000 rows, 3 rounds)
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/connection/session.h"
#include "engine/store/dictionary.h"
#include "engine/store/sqlite.h"
#include "reindex/data_module.h"
#include "reindex/reindex_table.h"
#include "shared/run/dictionary_tables.h"
#include "scripts/tests/support/dictionary_tree.h"
#include "tools/bench_common/bench_run.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using bench::Stopwatch;
using bench::Times;

std::string digits(long value, int width) {
  std::string s = std::to_string(value);
  return std::string(static_cast<std::size_t>(std::max(0, width - static_cast<int>(s.size()))),
                     '0') +
         s;
}

// `rows` movement lines over the three movement tables, in one transaction, with keys that
// the tables' unique indexes accept: documents of 100 lines, cards at up to 1000 prices.
void fillMovements(const fs::path& yearFile, long rows) {
  auto year = scripts::testing::administrator(yearFile);
  scripts::testing::run(*year, "EXECUTE PROCEDURE sp_DisableTriggers( NULL, NULL, TRUE, 0 );");
  const char* sql[] = {
      "INSERT INTO pri_poh ( dCis, dDat, dPor, kCis, Cen, Poc ) VALUES ( :d, :t, :p, :k, :c, :q )",
      "INSERT INTO vyd_poh ( dCis, dDat, dRoz, dPor, kCis, Cen, Poc, Nak ) "
      "VALUES ( :d, :t, 'A', :p, :k, :c, :q, 1 )",
      "INSERT INTO kar_poh ( dDat, kCis, Cen, dPor, Poc ) VALUES ( :t, :k, :c, :p, :q )"};
  year->beginTransaction();
  for (long i = 0; i < rows; ++i) {
    const int kind = static_cast<int>(i % 3);
    const long n = i / 3;
    const std::string date = "2019" + digits(n % 12 + 1, 2) + digits(n % 28 + 1, 2);
    if (kind == 2) {
      year->execute(sql[2],
                    {{":t", date}, {":k", digits(n / 1000 + 1, 5)},
                     {":c", 0.5 + static_cast<double>(n % 1000)},
                     {":p", std::int64_t{n % 1000 + 1}}, {":q", 5.0}},
                    nullptr);
    } else {
      // Cards of a document are distinct; the documents run backwards through the alphabet of
      // card numbers so that the rows do not arrive in key order.
      const long line = n % 100;
      year->execute(sql[kind],
                    {{":d", digits(9999 - n / 100, 4)}, {":t", date},
                     {":p", std::int64_t{line + 1}},
                     {":k", digits((n / 100 % 49) * 100 + (line * 37) % 100 + 1, 5)},
                     {":c", 1.0 + static_cast<double>(n % 97) / 8.0}, {":q", 1.0 + n % 4}},
                    nullptr);
    }
  }
  year->commit();
}

// The program's way: every table of the year through the worker's table step.
Times programReindex(const fs::path& yearFile) {
  reindex::TfData data;
  data.ConNew.ConnectPath = yearFile.string();
  const Stopwatch watch;
  data.ConNew.Connect();
  int reindexed = 0, repaired = 0;
  for (const std::string& table : runmodel::reindexedTables(runmodel::DictionaryKind::Year)) {
    reindex::TableOutcome outcome;
    if (!reindex::fReindexTab(true, data.TabNew, table, reindexed, repaired, outcome,
                              [](const std::string& text) {
                                std::fprintf(stderr, "%s\n", text.c_str());
                              }))
      throw std::runtime_error("table " + table + ": " + outcome.errorText);
  }
  data.ConNew.Disconnect();
  return watch.elapsed();
}

// The indexes of one of the year's tables, as SQLite names them.
std::vector<std::string> indexesOf(sqlite3* db, const std::string& table) {
  std::vector<std::string> out;
  engine::store::Statement s(db, "SELECT name FROM sqlite_schema WHERE type = 'index' AND "
                                 "tbl_name = ?1 AND name LIKE ?1 || '$%'");
  s.bind(1, engine::Value{table});
  while (s.step()) out.push_back(s.columnText(0));
  return out;
}

// SQLite's way: on a bare store connection, REINDEX of the same indexes, table by table, each
// table in a transaction of its own, as the program rebuilds each table on its own.
Times sqliteReindex(const fs::path& yearFile, std::size_t& indexCount) {
  const Stopwatch watch;
  sqlite3* db = engine::store::openStore(yearFile, false);
  indexCount = 0;
  for (const std::string& table : runmodel::reindexedTables(runmodel::DictionaryKind::Year)) {
    const std::vector<std::string> indexes = indexesOf(db, table);
    indexCount += indexes.size();
    engine::store::exec(db, "BEGIN");
    for (const std::string& index : indexes)
      engine::store::exec(db, "REINDEX \"" + index + "\"");
    engine::store::exec(db, "COMMIT");
  }
  sqlite3_close(db);
  return watch.elapsed();
}

}  // namespace

int main(int argc, char** argv) {
  bench::Options options;
  options.rows = {50000};
  options.work = bench::defaultWorkDirectory("bench-reindex");
  if (!bench::parseOptions(argc, argv, options,
                           "bench_reindex [--rows N] [--rounds R] [--work DIR]"))
    return 2;
  const long rows = options.rows.front();
  const int rounds = options.rounds;
  try {
    scripts::testing::useTestSettings();
    struct WorkDirectory {
      fs::path dir;
      const fs::path& path() const { return dir; }
      ~WorkDirectory() {
        std::error_code ec;
        fs::remove_all(dir, ec);
      }
    } dir{options.work};
    fs::remove_all(dir.path());
    fs::create_directories(dir.path());
    const scripts::testing::DataTree tree{dir.path() / "BRVN-D10"};
    scripts::testing::createTree(tree);
    const auto fillStart = Clock::now();
    fillMovements(tree.year(), rows);
    std::printf("movement rows: %ld (filled in %.1f s)\n", rows,
                std::chrono::duration<double>(Clock::now() - fillStart).count());

    const fs::path programCopy = dir.path() / "program", sqliteCopy = dir.path() / "sqlite";
    fs::copy(tree.year().parent_path(), programCopy, fs::copy_options::recursive);
    fs::copy(tree.year().parent_path(), sqliteCopy, fs::copy_options::recursive);
    Times best[2];
    std::size_t indexes = 0;
    for (int r = 0; r < rounds; ++r) {
      const Times p = programReindex(programCopy / "bvicorok.add");
      const Times s = sqliteReindex(sqliteCopy / "bvicorok.add", indexes);
      std::printf("round %d: program %.3f s (processor %.3f s), SQLite REINDEX %.3f s "
                  "(processor %.3f s)\n",
                  r + 1, p.wall, p.cpu, s.wall, s.cpu);
      best[0].keepBest(p);
      best[1].keepBest(s);
    }
    std::printf("tables: %zu, indexes: %zu, best of %d rounds\n", runmodel::reindexedTables(runmodel::DictionaryKind::Year).size(),
                indexes, rounds);
    std::printf("complete reindex (program): %.3f s wall-clock, %.3f s processor\n",
                best[0].wall, best[0].cpu);
    std::printf("REINDEX (SQLite):           %.3f s wall-clock, %.3f s processor\n",
                best[1].wall, best[1].cpu);
    std::printf("ratio: %.2f wall-clock, %.2f processor  (target: at most 1.10)\n",
                best[0].wall / best[1].wall, best[0].cpu / best[1].cpu);
    std::printf("work directory %s\n", dir.path().c_str());
    bench::printResult("complete reindex / SQLite REINDEX", best[0], best[1], 1.1);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_reindex: %s\n", e.what());
    return 1;
  }
  return 0;
}
