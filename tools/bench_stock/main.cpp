// The stock bookkeeping of a year dictionary measured against the same inserts without it.
//
// Both runs start from a copy of one data tree made by the dictionary scripts (common,
// organization, year 2019) and insert the same lines in one transaction: first the receipt
// lines (pri_poh), then as many issue lines (vyd_poh), 500 cards at three prices over the
// twelve months. The baseline run switches the year's triggers off first (sp_DisableTriggers,
// as the import does); the measured run keeps them on, so every line goes through its trigger
// and sp_KarEvs_Change. Times are processor time of this process: on a machine shared with
// other work the wall clock would measure the neighbours too.
//
// Usage: bench_stock [lines]   (default 20000: half receipts, half issues)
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

namespace {

namespace fs = std::filesystem;
using scripts::testing::DataTree;

constexpr int kCards = 500;
constexpr int kLinesPerDocument = 50;

double cpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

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
  double seconds = 0;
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
  double start = cpuSeconds();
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
  r.seconds = cpuSeconds() - start;
  r.balances = scripts::testing::scalar(
      *year, "SELECT COUNT(*) || ' rows, z12 ' || IFNULL( SUM( z12 ), 0 ) FROM kar_evs;");
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  int lines = argc > 1 ? std::atoi(argv[1]) : 20000;
  if (lines < 2 || lines % 2 != 0) {
    std::fprintf(stderr, "usage: bench_stock [lines]   (an even number, at least 2)\n");
    return 2;
  }
  if (sodium_init() < 0) return 1;
  std::string pattern = (fs::temp_directory_path() / "bench-stock-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  fs::path work = pattern;
  int status = 0;
  try {
    scripts::testing::useTestSettings();
    DataTree made{work / "made" / "BRVN-D10"};
    scripts::testing::createTree(made);
    DataTree off{work / "off" / "BRVN-D10"};
    DataTree on{work / "on" / "BRVN-D10"};
    fs::create_directories(off.root.parent_path());
    fs::create_directories(on.root.parent_path());
    fs::copy(made.root, off.root, fs::copy_options::recursive);
    fs::copy(made.root, on.root, fs::copy_options::recursive);

    Result baseline = insertLines(off, lines, false);
    Result measured = insertLines(on, lines, true);

    double expectedZ12 = 0;
    for (int i = 0; i < lines / 2; ++i) expectedZ12 += line(i, true).poc - line(i, false).poc;
    std::printf("stock lines: %d (%d receipt and %d issue lines, one transaction)\n", lines,
                lines / 2, lines / 2);
    std::printf("triggers off (baseline): %10.0f lines/s  %.3f s  kar_evs %s\n",
                lines / baseline.seconds, baseline.seconds, baseline.balances.c_str());
    std::printf("triggers on:             %10.0f lines/s  %.3f s  kar_evs %s (expected z12 %.0f)\n",
                lines / measured.seconds, measured.seconds, measured.balances.c_str(),
                expectedZ12);
    std::printf("ratio (time with triggers / time without): %.2f\n",
                measured.seconds / baseline.seconds);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_stock: %s\n", e.what());
    status = 1;
  }
  std::error_code ec;
  fs::remove_all(work, ec);
  return status;
}
