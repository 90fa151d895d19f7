// The stock bookkeeping of a year dictionary measured against the same bookkeeping as native
// SQLite triggers, and against the same inserts without it.
//
// The dictionary's runs start from a copy of one data tree made by the dictionary scripts (common,
// organization, year 2019) and insert the same lines in one transaction: first the receipt
// lines (pri_poh), then as many issue lines (vyd_poh), 500 cards at three prices over the
// twelve months. The baseline run switches the year's triggers off first (sp_DisableTriggers,
// as the import does); the measured run keeps them on, so every line goes through its trigger
// and sp_KarEvs_Change. The native side (native_stock.h) inserts the same lines into a plain
// SQLite file with the same tables, whose native triggers do the same bookkeeping; its balance
// rows must equal the dialect's, or the benchmark fails. Wall-clock and processor time are printed side by side; the data tree
// is on disk unless --work names another directory. Each run is done R times (default 3,
// interleaved, each on a fresh copy) and the best time of each counts.
//
// Usage: bench_stock [--rows LINES] [--rounds R] [--work DIR]
//        (default 20000 lines: half receipts, half issues)
#include <sodium.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "engine/connection/session.h"
#include "scripts/tests/support/dictionary_tree.h"
#include "tools/bench_common/bench_run.h"
#include "tools/bench_stock/native_stock.h"
#include "tools/bench_stock/stock_lines.h"

namespace {

namespace fs = std::filesystem;
using bench::stock::BalanceRows;
using bench::stock::line;
using scripts::testing::DataTree;

struct Result {
  bench::Times seconds;
  std::string summary;   // rows and sum of year-end balances of kar_evs
  BalanceRows balances;  // every balance row, as the native side reads its own
};

// The year of the made dictionary, which the native side's cis_rok holds too; the made
// dictionary must start without stock, as the native side does.
std::string madeYear(const DataTree& made) {
  auto year = scripts::testing::administrator(made.year());
  const std::string stock = scripts::testing::scalar(
      *year, "SELECT ( SELECT COUNT(*) FROM kar_evs ) + ( SELECT COUNT(*) FROM kar_poh ) + "
             "( SELECT COUNT(*) FROM pri_poh ) + ( SELECT COUNT(*) FROM vyd_poh );");
  if (stock != "0") throw std::runtime_error("the made year dictionary already holds stock rows");
  return scripts::testing::scalar(*year, "SELECT TOP 1 Rok FROM cis_rok;");
}

// The first row where the two sides' balances differ, for the message that fails the run.
std::string firstDifference(const BalanceRows& dialect, const BalanceRows& native) {
  auto joined = [](const std::vector<std::string>& row) {
    std::string s;
    for (const auto& v : row) s += (s.empty() ? "" : " ") + v;
    return s;
  };
  for (std::size_t i = 0; i < std::max(dialect.size(), native.size()); ++i) {
    const std::string d = i < dialect.size() ? joined(dialect[i]) : "(none)";
    const std::string n = i < native.size() ? joined(native[i]) : "(none)";
    if (d != n) return "row " + std::to_string(i + 1) + ": dialect " + d + ", native " + n;
  }
  return "none";
}

Result insertLines(const DataTree& tree, int lines, bool triggersOn) {
  auto year = scripts::testing::administrator(tree.year());
  if (!triggersOn)
    scripts::testing::run(*year, "EXECUTE PROCEDURE sp_DisableTriggers( NULL, NULL, TRUE, 0 );");
  const std::string receiptSql =
      "INSERT INTO pri_poh ( dCis, dDat, dPor, kCis, Cen, Poc ) VALUES ( :d, :t, :p, :k, :c, :q )";
  const std::string issueSql =
      "INSERT INTO vyd_poh ( dCis, dDat, dRoz, dPor, kCis, Cen, Poc, Nak ) "
      "VALUES ( :d, :t, 'A', :p, :k, :c, :q, 1 )";
  const bench::Stopwatch watch;
  year->beginTransaction();
  for (int kind = 0; kind < 2; ++kind) {
    bool receipt = kind == 0;
    for (int i = 0; i < lines / 2; ++i) {
      const bench::stock::Line l = line(i, receipt);
      year->execute(receipt ? receiptSql : issueSql,
                    {{":d", l.dCis}, {":t", l.dDat}, {":p", std::int64_t{l.dPor}},
                     {":k", l.kCis}, {":c", l.cen}, {":q", l.poc}},
                    nullptr);
    }
  }
  year->commit();
  Result r;
  r.seconds = watch.elapsed();
  r.summary = scripts::testing::scalar(
      *year, "SELECT COUNT(*) || ' rows, z12 ' || IFNULL( SUM( z12 ), 0 ) FROM kar_evs;");
  r.balances = scripts::testing::query(
      *year, std::string("SELECT ") + bench::stock::kBalanceColumns + " FROM kar_evs ORDER BY kCis, Cen;");
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  bench::Options options;
  options.rows = {20000};
  options.work = bench::defaultWorkDirectory("bench-stock");
  if (!bench::parseOptions(argc, argv, options,
                           "bench_stock [--rows LINES] [--rounds R] [--work DIR]   (LINES even)"))
    return 2;
  const int lines = static_cast<int>(options.rows.front());
  if (lines < 2 || lines % 2 != 0) {
    std::fprintf(stderr, "bench_stock: the number of lines must be even, at least 2\n");
    return 2;
  }
  if (sodium_init() < 0) return 1;
  const fs::path work = options.work;
  int status = 0;
  try {
    fs::remove_all(work);
    scripts::testing::useTestSettings();
    DataTree made{work / "made" / "BRVN-D10"};
    scripts::testing::createTree(made);
    const std::string rok = madeYear(made);
    bench::Times off, on, native;
    Result baseline, measured;
    bench::stock::NativeRun nativeRun;
    for (int round = 0; round < options.rounds; ++round) {
      for (const bool triggersOn : {false, true}) {
        const fs::path copy = work / (triggersOn ? "on" : "off");
        fs::remove_all(copy);
        DataTree tree{copy / "BRVN-D10"};
        fs::create_directories(tree.root.parent_path());
        fs::copy(made.root, tree.root, fs::copy_options::recursive);
        Result r = insertLines(tree, lines, triggersOn);
        (triggersOn ? on : off).keepBest(r.seconds);
        (triggersOn ? measured : baseline) = r;
      }
      nativeRun = bench::stock::runNative(work / "native.sqlite", lines, rok);
      native.keepBest(nativeRun.seconds);
    }

    double expectedZ12 = 0;
    for (int i = 0; i < lines / 2; ++i) expectedZ12 += line(i, true).poc - line(i, false).poc;
    std::printf("stock lines: %d (%d receipt and %d issue lines, one transaction), work directory "
                "%s, best of %d rounds\n",
                lines, lines / 2, lines / 2, work.c_str(), options.rounds);
    std::printf("triggers off (baseline):  %7.3f s wall %7.3f s cpu  %8.0f lines/s  kar_evs %s\n",
                off.wall, off.cpu, lines / off.wall, baseline.summary.c_str());
    std::printf("triggers on:              %7.3f s wall %7.3f s cpu  %8.0f lines/s  kar_evs %s "
                "(expected z12 %.0f)\n",
                on.wall, on.cpu, lines / on.wall, measured.summary.c_str(), expectedZ12);
    std::printf("native SQLite triggers:   %7.3f s wall %7.3f s cpu  %8.0f lines/s  kar_evs %zu "
                "rows\n",
                native.wall, native.cpu, lines / native.wall, nativeRun.balances.size());
    std::printf("ratio (time with triggers / time without): %.2f wall clock, %.2f processor\n",
                on.wall / off.wall, on.cpu / off.cpu);
    std::printf("ratio (dialect's triggers / native triggers): %.2f wall clock, %.2f processor "
                "(target: at most 2.00)\n",
                on.wall / native.wall, on.cpu / native.cpu);
    if (nativeRun.balances != measured.balances) {
      std::fprintf(stderr, "bench_stock: the balances differ: %s\n",
                   firstDifference(measured.balances, nativeRun.balances).c_str());
      status = 1;
    } else {
      std::printf("balances: the dialect's %zu kar_evs rows equal the native side's\n",
                  measured.balances.size());
      bench::printResult("stock triggers: dialect / native SQLite triggers", on, native, 2.0);
      bench::printResult("stock triggers on / off", on, off, 0);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_stock: %s\n", e.what());
    status = 1;
  }
  std::error_code ec;
  fs::remove_all(work, ec);
  return status;
}
