// Copies a DOS table of ROWS rows (receipt lines with an .ntx index) into a dictionary table
// with two indexes, the way the import does (AdsCopyTableContents inside one transaction), and
// loads the same decoded rows with a bare loader in the same run: one prepared SQLite INSERT
// per row into the same columns (types and collations), the two indexes built after the load,
// all in one transaction. Prints both times (wall clock and processor), their ratio (target: at
// most 1.15 wall clock) and how far each phase's peak resident memory (and its growth over
// what the process held when the phase began), for each size given; the peak must not grow
// with the size.
//
//   bench_dbfcopy [--rows N[,N...]] [--rounds R] [--work DIR]   (default 200000,1000000 and 3)
//
// The work directory is on disk unless --work names another (/dev/shm leaves out the disk's
// sync waits). The machine is shared, so each phase runs R times (interleaved, each into new
// files) and its best time counts; the peak is the highest seen.
#include <malloc.h>
#include <sodium.h>
#include <sqlite3.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/base/error.h"
#include "engine/components/ads_connection.h"
#include "engine/components/ads_copy.h"
#include "engine/components/ads_query.h"
#include "engine/components/ads_table.h"
#include "engine/dbf/dos_table.h"
#include "engine/dbf/ntx_build.h"
#include "engine/settings/settings.h"
#include "engine/store/collation.h"
#include "tools/bench_common/bare_loader.h"
#include "tools/bench_common/bench_run.h"

namespace {

using engine::Value;
namespace dbf = engine::dbf;

const char* kTableName = "k120prpo";

// A line of the process's own status file, in KiB: "VmHWM" is the peak resident memory since
// the last reset, "VmRSS" the current one.
long statusKiB(const char* field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::string(field).size() + 1);
  return -1;
}
long peakKiB() { return statusKiB("VmHWM"); }
long currentKiB() { return statusKiB("VmRSS"); }
// Lets the next phase measure its own peak (Linux resets the high-water mark on "5").
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void writeSourceTable(const std::filesystem::path& dir, long rows) {
  const auto path = dir / (std::string(kTableName) + ".dbf");
  dbf::DosTable::create(path,
                        {{"DCIS", 'C', 4, 0, 0}, {"DDAT", 'C', 8, 0, 0}, {"DPOR", 'N', 4, 0, 0},
                         {"KCIS", 'C', 5, 0, 0}, {"CEN", 'N', 10, 5, 0}, {"POC", 'N', 9, 3, 0}},
                        platform::CodePage::Cp852);
  dbf::DosTable table(path, true, platform::CodePage::Cp852);
  std::vector<std::vector<Value>> batch;
  for (long i = 0; i < rows; ++i) {
    char doc[8], card[8], date[12];
    std::snprintf(doc, sizeof doc, "%04ld", i / 200 % 10000);
    std::snprintf(card, sizeof card, "%05ld", 101 + i % 617);
    std::snprintf(date, sizeof date, "2020%02ld%02ld", 1 + i % 12, 1 + i % 28);
    batch.push_back({doc, date, std::int64_t{i % 200 + 1}, card,
                     static_cast<double>(i % 99991) / 100.0, static_cast<double>(i % 9973) / 8});
    if (batch.size() == 8192) {
      table.appendMany(batch);
      batch.clear();
    }
  }
  table.appendMany(batch);
  table.flush();
  dbf::KeyExpression key("dCis+kCis+STR(Cen,10,5)", table.fields(), table.codePage());
  dbf::writeIndex(dir / (std::string(kTableName) + ".ntx"), table, key,
                  dbf::KeyCollation::Binary);
}

const char* kColumns =
    "(dCis Char(4), dDat Char(8), dPor Integer, kCis Char(5), Cen Numeric(10, 5), "
    "Poc Numeric(9, 3))";

// The bare loader: decoded rows straight into SQLite.
bench::Times bareLoad(const std::filesystem::path& dir, const std::filesystem::path& file,
                      long& rows) {
  sqlite3* db = bench::openBareDatabase(file);
  // The dictionary table's columns with their types and collations, so that the indexes are
  // the same indexes; what the loader leaves out is the engine's own work (value checks).
  sqlite3_exec(db,
               "CREATE TABLE pri_poh (dCis TEXT COLLATE brv_char, dDat TEXT COLLATE brv_char, "
               "dPor INTEGER, kCis TEXT COLLATE brv_char, Cen REAL, Poc REAL)",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO pri_poh VALUES (?, ?, ?, ?, ?, ?)", -1, &insert, nullptr);
  const bench::Stopwatch watch;
  dbf::DosTable table(dir / (std::string(kTableName) + ".dbf"), false, platform::CodePage::Cp852);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  rows = bench::insertDosRows(table, insert);
  for (const char* sql : {"CREATE INDEX pri_poh_doc ON pri_poh (dCis, dPor)",
                          "CREATE INDEX pri_poh_card ON pri_poh (kCis, Cen)", "COMMIT"})
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
      throw std::runtime_error(sqlite3_errmsg(db));
  const bench::Times seconds = watch.elapsed();
  sqlite3_finalize(insert);
  sqlite3_close(db);
  return seconds;
}

// The import's way: the DOS table opened as a free table (its index checked), copied in one
// engine call inside one transaction into a dictionary table with two indexes.
bench::Times engineCopy(const std::filesystem::path& dir, const std::filesystem::path& dictDir,
                        long& rows) {
  const auto dict = dictDir / "bench.add";
  TAdsQuery create;
  create.DatabaseName = dictDir.string();
  create.SQL.Add("CREATE DATABASE \"" + dict.string() + "\" PASSWORD 'bench' ENCRYPT False;");
  create.ExecSQL();
  TAdsConnection c;
  c.ConnectPath = dict.string();
  c.Password = "bench";
  c.Connect();
  c.Execute(std::string("CREATE TABLE pri_poh ") + kColumns +
            " IN DATABASE;\n"
            "EXECUTE PROCEDURE sp_CreateIndex90('pri_poh', 'pri_poh.adi', '[DOC]', 'dCis;dPor', "
            "'', 2, 512, '');\n"
            "EXECUTE PROCEDURE sp_CreateIndex90('pri_poh', 'pri_poh.adi', '[CARD]', 'kCis;Cen', "
            "'', 2, 512, '');\n");
  const bench::Stopwatch watch;
  TAdsTable source;
  source.DatabaseName = dir.string();
  source.TableName = std::string(kTableName) + ".dbf";
  source.TableType = ttAdsNTX;
  source.AdsTableOptions.AdsCharType = OEM;
  source.Open();
  TAdsTable destination(&c);
  destination.TableName = "pri_poh";
  destination.Open();
  c.BeginTransaction();
  if (AdsCopyTableContents(source.Handle(), destination.Handle(), ADS_COPY_ALL_RECORDS) != 0) {
    std::string message;
    AdsGetLastError(nullptr, &message);
    c.Rollback();
    throw std::runtime_error("copy failed: " + message);
  }
  c.Commit();
  const bench::Times seconds = watch.elapsed();
  rows = destination.RecordCount();
  return seconds;
}

struct Result {
  long rows = 0;
  bench::Times seconds;
  long peakKiB = 0;    // the highest resident memory of the process during the phase
  long growthKiB = 0;  // how far above the memory it held when the phase began
};

// One phase, measured: its times and how far it raised the peak resident memory
// over what the process held when it began.
template <class F>
void measure(Result& result, F&& phase) {
  // Memory the earlier phases freed goes back to the system, so that the peak is this
  // phase's own and the same for every size when the phase's memory does not grow.
  malloc_trim(0);
  resetPeak();
  const long start = currentKiB();
  long rows = 0;
  const bench::Times seconds = phase(rows);
  result.peakKiB = std::max(result.peakKiB, peakKiB());
  result.growthKiB = std::max(result.growthKiB, peakKiB() - start);
  result.seconds.keepBest(seconds);
  result.rows = rows;
}

}  // namespace

int main(int argc, char** argv) {
  bench::Options options;
  options.rows = {200000, 1000000};
  options.work = bench::defaultWorkDirectory("bench-dbfcopy");
  if (!bench::parseOptions(argc, argv, options,
                           "bench_dbfcopy [--rows N[,N...]] [--rounds R] [--work DIR]"))
    return 2;
  const std::vector<long>& sizes = options.rows;
  const std::filesystem::path work = options.work;
  const int rounds = options.rounds;
  engine::setPasswordHashCost({crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN});
  try {
    for (long size : sizes) {
      std::filesystem::remove_all(work);
      std::filesystem::create_directories(work);
      writeSourceTable(work, size);
      Result bare, copy;
      for (int round = 0; round < rounds; ++round) {
        const auto roundDir = work / ("round" + std::to_string(round));
        std::filesystem::create_directories(roundDir);
        measure(bare, [&](long& rows) { return bareLoad(work, roundDir / "bare.sqlite", rows); });
        measure(copy, [&](long& rows) { return engineCopy(work, roundDir, rows); });
        std::filesystem::remove_all(roundDir);
      }
      std::printf("rows %ld (source records %ld), work directory %s, best of %d rounds\n",
                  copy.rows, size, work.c_str(), rounds);
      auto line = [](const char* what, const Result& r) {
        std::printf("%-28s %6.2f s wall %6.2f s cpu  %.0f rows/s  peak RSS %ld KiB (+%ld)\n",
                    what, r.seconds.wall, r.seconds.cpu, r.rows / r.seconds.wall, r.peakKiB,
                    r.growthKiB);
      };
      line("bare SQLite loader", bare);
      line("engine copy (free -> dict.)", copy);
      std::printf("ratio (engine / bare)        %.2f wall clock, %.2f processor  (target: at most "
                  "1.15 wall clock)\n",
                  copy.seconds.wall / bare.seconds.wall, copy.seconds.cpu / bare.seconds.cpu);
      bench::printResult("DOS table copy / bare loader, " + std::to_string(size) + " rows",
                         copy.seconds, bare.seconds, 1.15);
      if (copy.rows != bare.rows) {
        std::fprintf(stderr, "the copy stored %ld rows, the loader %ld\n", copy.rows, bare.rows);
        return 1;
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_dbfcopy: %s\n", e.what());
    return 1;
  }
  std::filesystem::remove_all(work);
  return 0;
}
