// Imports a generated DOS export with the import program's unattended mode (the real
// brvimp10 --batch: dictionaries created, every table copied, counts and content compared),
// checks the same export with brvimp10 --check before each import (target: at most 0.5 of the
// import's wall-clock time; the check's scratch dictionaries where it puts them by default,
// and, on a line of its own, on the work directory's disk), and loads the same rows with a
// bare loader in the same run: each DOS table's decoded rows
// inserted by one prepared SQLite statement into a table of the same columns and collations,
// the destination's indexes built after the load, one transaction per table. Prints both
// wall-clock and processor times, their ratio (target: at most 1.3 at 1,000,000 lines, 1.5
// below) and each side's peak resident memory, for two export sizes: the peak must not grow
// with the export.
//
//   bench_import [--rows N] [--large] [--rounds R] [--work DIR]
//
// --rows N: receipt lines of the larger export (default 200,000; the smaller has a quarter);
// --large: 1,000,000 and 250,000. Each side runs in a child process of its own (the export is
// generated in one too, so the parent stays small), and its peak is the child's maximum
// resident set. The machine is shared: each side runs R times (default 2), interleaved, and
// its best time counts. The work directory is on disk, where users keep their data and where
// fsync waits cost them too; --work /dev/shm/... leaves the disk out.
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/components/ads_connection.h"
#include "engine/components/ads_query.h"
#include "engine/dbf/dos_table.h"
#include "engine/dbf/file_lookup.h"
#include "engine/settings/settings.h"
#include "engine/store/collation.h"
#include "shared/run/dictionary_tables.h"
#include "tools/bench_common/bare_loader.h"
#include "tools/bench_common/bench_run.h"
#include "tools/dosexport/export_writer.h"

namespace {

namespace fs = std::filesystem;
namespace dbf = engine::dbf;

struct Measure {
  double seconds = 0;  // wall clock
  long peakKiB = 0;
  int status = 0;
  double cpuSeconds = 0;  // user + system of the child and what it waited for
};

// Runs `child` in a child process; its wall-clock time and maximum resident set.
template <class F>
Measure inChild(F&& child) {
  std::fflush(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) _exit(child());
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  Measure m;
  m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  m.peakKiB = usage.ru_maxrss;
  m.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  m.cpuSeconds = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                 (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  return m;
}

// The installation the import runs in: BRVN2018/brvn.ini pointing at DATA/.
void makeInstallation(const fs::path& root) {
  fs::create_directories(root / "BRVN2018");
  fs::create_directories(root / "DATA");
  fs::create_directories(root / "work");
  fs::create_directories(root / "run");
  fs::permissions(root / "run", fs::perms::owner_all, fs::perm_options::replace);
  std::ofstream(root / "BRVN2018" / "brvn.ini")
      << "[OPTIONS]\r\nPathDat=" << (root / "DATA").string() << "/\r\n";
}

// `mode`: "--batch" (the import) or "--check"; `environment` goes before the command.
int runImport(const fs::path& root, const fs::path& exportDir, const std::string& mode = "--batch",
              const std::string& environment = "") {
  const std::string command = "cd '" + (root / "work").string() + "' && " + environment +
                              " XDG_RUNTIME_DIR='" + (root / "run").string() + "' '" BRVIMP10_PATH
                              "' " + mode +
                              " --install-dir '" + (root / "BRVN2018").string() + "'" +
                              " --dos-dir '" + exportDir.string() + "' --code-page-ok" +
                              " --report '" + (root / "report.jsonl").string() + "'" +
                              " > '" + (root / "import.out").string() + "' 2>&1";
  const int raw = std::system(command.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : 99;
}

// The destination of each DOS table and the indexes ("Field;Field") of each destination,
// read from the year and organization dictionaries the import made.
struct Destinations {
  std::map<std::string, std::vector<std::string>> indexes;  // table -> field lists
};

Destinations readIndexes(const std::vector<fs::path>& dictionaries) {
  Destinations d;
  for (const fs::path& file : dictionaries) {
    TAdsConnection c;
    c.ConnectPath = file.string();
    c.Password = engine::passwords().admin;
    c.Connect();
    TAdsQuery q(&c);
    q.SQL.SetText("SELECT table_name, expression FROM _dd_indexes");
    q.Open();
    for (q.First(); !q.Eof(); q.Next())
      d.indexes[dbf::lowerAscii(q.FieldByName("table_name").AsString())].push_back(
          q.FieldByName("expression").AsString());
  }
  return d;
}

// The destination table of each DOS code, as the import maps them.
const std::map<std::string, std::string> kDestination = [] {
  std::map<std::string, std::string> destination;
  for (const runmodel::DictionaryTable& row : runmodel::dictionaryTables())
    if (!row.dosCode.empty()) destination.emplace(row.dosCode, row.table);
  return destination;
}();

// The bare loader: every table of the export (the catalogue excepted, which the import only
// reads) into one SQLite file, rows as decoded, indexes after the load.
int bareLoad(const fs::path& exportDir, const fs::path& file, const Destinations& destinations) {
  sqlite3* db = bench::openBareDatabase(file);
  long rows = 0;
  for (const fs::path& path : dbf::filesWithExtension(exportDir, ".dbf")) {
    const std::string base = dbf::lowerAscii(path.stem().string());
    if (base == "k___corg") continue;
    const auto dest = kDestination.find(base.substr(base.size() - 4));
    if (dest == kDestination.end()) continue;
    const std::string table = dest->second + "_" + base;
    dbf::DosTable dos(path, false, platform::CodePage::Cp852);
    std::string columns, marks;
    std::map<std::string, std::string> columnOf;  // lower-case field -> declared column
    for (const auto& f : dos.fields()) {
      const std::string type = f.type == 'C' || f.type == 'M' || f.type == 'D'
                                   ? "TEXT COLLATE brv_char"
                                   : (f.decimals ? "REAL" : "INTEGER");
      columns += (columns.empty() ? "" : ", ") + std::string("\"") + f.name + "\" " + type;
      marks += marks.empty() ? "?" : ", ?";
      columnOf[dbf::lowerAscii(f.name)] = f.name;
    }
    sqlite3_exec(db, ("CREATE TABLE \"" + table + "\" (" + columns + ")").c_str(), nullptr,
                 nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, ("INSERT INTO \"" + table + "\" VALUES (" + marks + ")").c_str(), -1,
                       &insert, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    try {
      rows += bench::insertDosRows(dos, insert);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s: %s\n", table.c_str(), e.what());
      return 4;
    }
    sqlite3_finalize(insert);
    // The destination's indexes, on the columns of the same names.
    int n = 0;
    const auto it = destinations.indexes.find(dest->second);
    if (it != destinations.indexes.end()) {
      for (const std::string& expression : it->second) {
        std::string list;
        std::size_t from = 0;
        while (from <= expression.size()) {
          std::size_t to = expression.find(';', from);
          if (to == std::string::npos) to = expression.size();
          const auto column = columnOf.find(dbf::lowerAscii(expression.substr(from, to - from)));
          if (column != columnOf.end())
            list += (list.empty() ? "\"" : ", \"") + column->second + "\"";
          from = to + 1;
        }
        if (list.empty()) continue;
        sqlite3_exec(db, ("CREATE INDEX \"" + table + "_" + std::to_string(++n) + "\" ON \"" +
                          table + "\" (" + list + ")").c_str(),
                     nullptr, nullptr, nullptr);
      }
    }
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return 5;
  }
  sqlite3_close(db);
  std::printf("  bare loader stored %ld rows\n", rows);
  std::fflush(stdout);
  return 0;
}

std::vector<fs::path> dictionariesBelow(const fs::path& pathWin) {
  std::vector<fs::path> out;
  for (const auto& e : fs::recursive_directory_iterator(pathWin))
    if (e.path().extension() == ".add" && e.path().filename() != "bvcom.add") out.push_back(e.path());
  return out;
}

long exportRows(const fs::path& exportDir) {
  long rows = 0;
  for (const fs::path& p : dbf::filesWithExtension(exportDir, ".dbf"))
    rows += dbf::DosTable(p, false, platform::CodePage::Cp852).recordCount();
  return rows;
}

}  // namespace

int main(int argc, char** argv) {
  bench::Options options;
  options.rows = {200000};
  options.rounds = 2;
  options.work = bench::defaultWorkDirectory("bench-import");
  if (!bench::parseOptions(argc, argv, options,
                           "bench_import [--rows N] [--large] [--rounds R] [--work DIR]", true))
    return 2;
  long rows = options.large ? 1000000 : options.rows.front();
  const int rounds = options.rounds;
  const fs::path work = options.work;
  if (rows < 4) rows = 4;
  std::printf("work directory %s\n", work.c_str());
  for (const long size : {rows / 4, rows}) {
    fs::remove_all(work);
    const fs::path exportDir = work / "EXPORT";
    fs::create_directories(exportDir);
    dosexport::ExportOptions options;
    options.organizations = 1;
    options.years = {2018};
    options.extraReceiptLines = size;
    inChild([&] {
      dosexport::ExportWriter writer(exportDir);
      dosexport::generateExport(options, writer);
      return 0;
    });
    makeInstallation(work);
    std::printf("export: %ld records (%ld extra receipt lines)\n", exportRows(exportDir), size);

    Measure import{1e300, 0, 0, 1e300}, bare{1e300, 0, 0, 1e300};
    Measure check{1e300, 0, 0, 1e300}, checkOnDisk{1e300, 0, 0, 1e300};
    auto keepBest = [](Measure& best, const Measure& round) {
      best.seconds = std::min(best.seconds, round.seconds);
      best.cpuSeconds = std::min(best.cpuSeconds, round.cpuSeconds);
      best.peakKiB = std::max(best.peakKiB, round.peakKiB);
    };
    for (int round = 0; round < rounds; ++round) {
      fs::remove_all(work / "DATA" / "BRVN-D10");
      fs::remove(work / "work" / "brvimp10.log");
      // The export is whole, so the check predicts an import without failures.
      const Measure c = inChild([&] { return runImport(work, exportDir, "--check"); });
      const Measure d = inChild([&] {
        return runImport(work, exportDir, "--check", "TMPDIR='" + work.string() + "'");
      });
      if (c.status != 0 || d.status != 0) {
        std::fprintf(stderr, "brvimp10 --check ended with %d, %d; see %s\n", c.status, d.status,
                     (work / "import.out").c_str());
        return 1;
      }
      keepBest(check, c);
      keepBest(checkOnDisk, d);
      const Measure i = inChild([&] { return runImport(work, exportDir); });
      if (i.status != 0) {
        std::fprintf(stderr, "brvimp10 --batch ended with %d; see %s\n", i.status,
                     (work / "import.out").c_str());
        return 1;
      }
      const Destinations destinations = readIndexes(dictionariesBelow(work / "DATA" / "BRVN-D10"));
      fs::remove(work / "bare.sqlite");
      const Measure b =
          inChild([&] { return bareLoad(exportDir, work / "bare.sqlite", destinations); });
      if (b.status != 0) {
        std::fprintf(stderr, "the bare loader failed (%d)\n", b.status);
        return 1;
      }
      import.seconds = std::min(import.seconds, i.seconds);
      import.peakKiB = std::max(import.peakKiB, i.peakKiB);
      import.cpuSeconds = std::min(import.cpuSeconds, i.cpuSeconds);
      bare.cpuSeconds = std::min(bare.cpuSeconds, b.cpuSeconds);
      bare.seconds = std::min(bare.seconds, b.seconds);
      bare.peakKiB = std::max(bare.peakKiB, b.peakKiB);
    }
    const double ratio = import.seconds / bare.seconds;
    std::printf("  brvimp10 --batch   %7.2f s wall  %7.2f s cpu  peak RSS %6ld KiB  (best of %d)\n",
                import.seconds, import.cpuSeconds, import.peakKiB, rounds);
    std::printf("  bare loader        %7.2f s wall  %7.2f s cpu  peak RSS %6ld KiB\n", bare.seconds,
                bare.cpuSeconds, bare.peakKiB);
    const double target = size >= 1000000 ? 1.3 : 1.5;
    std::printf("  ratio (import / bare) %.2f wall, %.2f cpu  (target: at most %.2f)\n", ratio,
                import.cpuSeconds / bare.cpuSeconds, target);
    bench::printResult("import / bare loader, " + std::to_string(size) + " lines",
                       {import.seconds, import.cpuSeconds}, {bare.seconds, bare.cpuSeconds},
                       target);
    std::printf("  brvimp10 --check   %7.2f s wall  %7.2f s cpu  peak RSS %6ld KiB  (scratch in "
                "shared memory)\n",
                check.seconds, check.cpuSeconds, check.peakKiB);
    std::printf("  brvimp10 --check   %7.2f s wall  %7.2f s cpu  peak RSS %6ld KiB  (scratch on "
                "the work directory's disk)\n",
                checkOnDisk.seconds, checkOnDisk.cpuSeconds, checkOnDisk.peakKiB);
    std::printf("  ratio (check / import) %.2f wall, %.2f cpu; scratch on disk %.2f wall  "
                "(target: at most 0.50)\n",
                check.seconds / import.seconds, check.cpuSeconds / import.cpuSeconds,
                checkOnDisk.seconds / import.seconds);
    bench::printResult("check / import, " + std::to_string(size) + " lines",
                       {check.seconds, check.cpuSeconds}, {import.seconds, import.cpuSeconds},
                       0.5);
  }
  fs::remove_all(work);
  return 0;
}
