// The stock bookkeeping of a year dictionary measured against the same inserts without it.
//
// Both runs start from a copy of one data tree made by the dictionary scripts (common,
// organization, year 2019) and insert the same lines in one transaction: first the receipt
// lines (pri_poh), then as many issue lines (vyd_poh), 500 cards at three prices over the
// twelve months. The baseline run switches the year's triggers off first (sp_DisableTriggers,
// as the import does); the measured run keeps them on, so every line goes through its trigger
// and sp_KarEvs_Change. Wall-clock and processor time are printed side by side; the data tree
// is on disk unless --work names another directory. Each run is done R times (default 3,
// interleaved, each on a fresh copy) and the best time of each counts.
//
// Usage: bench_stock [--rows LINES] [--rounds R] [--work DIR]
//        (default 20000 lines: half receipts, half issues)
#include <sodium.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>
#include <string>

#include "engine/connection/session.h"
#include "scripts/tests/support/dictionary_tree.h"
#include "tools/bench_common/bench_run.h"

namespace {

namespace fs = std::filesystem;
using scripts::testing::DataTree;

constexpr int kCards = 500;
constexpr int kLinesPerDocument = 50;

std::string digits(int value, int width) {
  std::string s = std::to_string(value);
  return std::string(width - s.size(), '0') + s;
}

// Line i of either kind: its document, line number, date, card, price and quantity. Receipts
// bring 10 to 16 units, issues take 1 to 4, so that balances stay positive.
struct Line {
  std::string dCis, dDat, kCis;
  int dPor;
  double cen, poc;
};
Line line(int i, bool receipt) {
  int month = i % 12 + 1;
  return Line{digits(i / kLinesPerDocument + 1, 4), "2019" + digits(month, 2) + "15",
              digits(i % kCards + 1, 5), i % kLinesPerDocument + 1, 1.5 + (i / kCards) % 3,
              receipt ? 10.0 + i % 7 : 1.0 + i % 4};
}

struct Result {
  bench::Times seconds;
  std::string balances;  // rows and sum of year-end balances of kar_evs
};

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
      Line l = line(i, receipt);
      year->execute(receipt ? receiptSql : issueSql,
                    {{":d", l.dCis}, {":t", l.dDat}, {":p", std::int64_t{l.dPor}},
                     {":k", l.kCis}, {":c", l.cen}, {":q", l.poc}},
                    nullptr);
    }
  }
  year->commit();
  Result r;
  r.seconds = watch.elapsed();
  r.balances = scripts::testing::scalar(
      *year, "SELECT COUNT(*) || ' rows, z12 ' || IFNULL( SUM( z12 ), 0 ) FROM kar_evs;");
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
    bench::Times off, on;
    Result baseline, measured;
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
    }

    double expectedZ12 = 0;
    for (int i = 0; i < lines / 2; ++i) expectedZ12 += line(i, true).poc - line(i, false).poc;
    std::printf("stock lines: %d (%d receipt and %d issue lines, one transaction), work directory "
                "%s, best of %d rounds\n",
                lines, lines / 2, lines / 2, work.c_str(), options.rounds);
    std::printf("triggers off (baseline): %7.3f s wall %7.3f s cpu  %8.0f lines/s  kar_evs %s\n",
                off.wall, off.cpu, lines / off.wall, baseline.balances.c_str());
    std::printf("triggers on:             %7.3f s wall %7.3f s cpu  %8.0f lines/s  kar_evs %s "
                "(expected z12 %.0f)\n",
                on.wall, on.cpu, lines / on.wall, measured.balances.c_str(), expectedZ12);
    std::printf("ratio (time with triggers / time without): %.2f wall clock, %.2f processor\n",
                on.wall / off.wall, on.cpu / off.cpu);
    // No target: the path is held to a native side (the same bookkeeping as SQLite triggers),
    // which this benchmark does not have yet; the ratio to the lines without triggers is shown.
    bench::printResult("stock triggers on / off (no native side)", on, off, 0);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_stock: %s\n", e.what());
    status = 1;
  }
  std::error_code ec;
  fs::remove_all(work, ec);
  return status;
}
