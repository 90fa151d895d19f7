/*
 * Runs the import and reindex programs as child processes on a private installation, makes them
 * fail or kills them at a chosen point, and reads back what they left behind. A fault series
 * starts with countOperations, whose total faultPoints spreads into the operation numbers to try.
 * Each number reaches the child through the environment that Installation::run sets up for the
 * preloaded library. Afterwards the data can be compared as table rows or as file bytes, and an
 * OutcomeTable collects one line per trial.
 */
#include "tools/faultinject/tests/fault_runs.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>

#include "engine/components/ads_connection.h"
#include "engine/components/ads_query.h"
#include "engine/settings/settings.h"
#include "platform/ini.h"
#include "shared/run/dictionary_tables.h"

namespace faulttest {

namespace fs = std::filesystem;

namespace {

// The demo export of one organization and one year, written once per test program.
const fs::path& demoExport() {
  // Both statics are set up on the first call, and later calls return the same directory. If the
  // export fails, the exception leaves path uninitialized, so the next call tries again.
  static platform::testing::TempDir dir;
  static const fs::path path = [] {
    const fs::path out = dir.path() / "EXPORT";
    QProcess p;
    p.start(BRVDOSEXPORT_PATH, {QString::fromStdString(out.string()), "--orgs", "1", "--years",
                                "2018"});
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
      throw std::runtime_error("brvdosexport failed: " + p.readAllStandardError().toStdString());
    return out;
  }();
  return path;
}

// A file that cannot be opened reads as an empty string, which callers treat as no content.
std::string readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The tables of a dictionary of `kind`, from the table of the dictionaries' tables.
std::vector<std::string> tablesOf(runmodel::DictionaryKind kind) {
  std::vector<std::string> names;
  for (const auto& row : runmodel::dictionaryTables())
    if (row.dictionary == kind) names.emplace_back(row.table);
  return names;
}

// Failures are recorded as content instead of thrown, so damaged data shows up as a difference
// when two contents are compared. A table that cannot be read is marked under its own key, a
// dictionary that cannot be opened under the bare key.
void readDictionary(const fs::path& dictionary, runmodel::DictionaryKind kind,
                    const std::string& key, Content& content) {
  try {
    TAdsConnection connection;
    connection.ConnectPath = dictionary.string();
    connection.Username = "AdsSys";
    connection.Password = engine::Passwords{}.admin;
    connection.Connect();
    for (const std::string& table : tablesOf(kind)) {
      // Taking the reference creates the entry, so an empty table is still listed and differs from
      // one that is absent.
      std::vector<std::string>& rows = content[key + "/" + table];
      try {
        TAdsQuery q(&connection);
        q.SQL.SetText("SELECT * FROM \"" + table + "\"");
        q.Open();
        for (q.First(); !q.Eof(); q.Next()) {
          std::string row;
          // The separator after each field keeps neighbouring values apart: "ab","c" and "a","bc"
          // would otherwise give the same row.
          for (int i = 0; i < q.FieldCount(); ++i) row += q.Fields(i).AsString() + "\x1f";
          rows.push_back(row);
        }
        q.Close();
        // The query asks for no order, so rows are sorted to make equal tables compare equal.
        std::sort(rows.begin(), rows.end());
      } catch (const std::exception& e) {
        // Replaces the rows read before the failure, so a half-read table cannot pass for a short
        // one.
        rows = {std::string("unreadable: ") + e.what()};
      }
    }
    connection.Disconnect();
  } catch (const std::exception& e) {
    content[key] = {std::string("unreadable: ") + e.what()};
  }
}

}  // namespace

Installation::Installation() {
  fs::create_directories(installDir());
  fs::create_directories(dat());
  fs::create_directories(work());
  fs::create_directories(root() / "config");
  fs::create_directories(root() / "share");
  fs::copy_file(fs::path(BRV_FIXTURES_DIR) / "pe" / "brvn-1.0.exe", installDir() / "brvn.exe");
  platform::writeIniValue(installDir() / "brvn.ini", "OPTIONS", "PathDat", dat().string() + "/");
  // Each installation gets its own copy, so nothing a run does to its export reaches the shared
  // one.
  fs::copy(demoExport(), exportDir(), fs::copy_options::recursive);
}

void Installation::copyDataFrom(const Installation& other) {
  // Merges rather than mirrors: files of the same name are overwritten, but those that exist only
  // here stay.
  fs::copy(other.dat(), dat(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

ProgramRun Installation::import(const std::vector<std::string>& extra, const Fault& fault,
                                int killAfterMs) const {
  std::vector<std::string> arguments = {"--batch", "--install-dir", installDir().string(),
                                        "--dos-dir", exportDir().string()};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  return run(BRVIMP10_PATH, arguments, fault, killAfterMs);
}

ProgramRun Installation::deleteData() const {
  return run(BRVIMP10_PATH, {"--batch", "--delete-data", "--install-dir", installDir().string()},
             {}, -1);
}

ProgramRun Installation::reindex(const Fault& fault, int killAfterMs) const {
  return run(BRVIDX10_PATH, {"--batch", "--complete", "--install-dir", installDir().string()},
             fault, killAfterMs);
}

ProgramRun Installation::run(const std::string& program, std::vector<std::string> arguments,
                             const Fault& fault, int killAfterMs) const {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_CONFIG_HOME", QString::fromStdString((root() / "config").string()));
  env.insert("XDG_DATA_HOME", QString::fromStdString((root() / "share").string()));
  env.insert("XDG_RUNTIME_DIR", QString::fromStdString(root().string()));
  // The library is loaded only for a fault or a count. With a count file and at 0 it counts the
  // operations and lets them all through.
  if (fault.at > 0 || fault.countFile) {
    env.insert("LD_PRELOAD", BRV_FAULTINJECT_PATH);
    // A sanitizer build's runtime would otherwise insist on coming first.
    env.insert("ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=0");
    // Limits counting to files of this installation, so that the operation numbers do not depend
    // on files elsewhere.
    env.insert("BRV_FAULT_UNDER", QString::fromStdString(root().string()));
    env.insert("BRV_FAULT_AT", QString::number(fault.at));
    env.insert("BRV_FAULT_ERRNO", QString::fromStdString(fault.errnoName));
    if (fault.countFile)
      env.insert("BRV_FAULT_COUNT_FILE", QString::fromStdString(fault.countFile->string()));
    if (fault.logFile) env.insert("BRV_FAULT_LOG", QString::fromStdString(fault.logFile->string()));
  }
  QStringList args;
  for (const auto& a : arguments) args << QString::fromStdString(a);
  QProcess p;
  p.setProcessEnvironment(env);
  p.setWorkingDirectory(QString::fromStdString(work().string()));
  const auto start = std::chrono::steady_clock::now();
  p.start(QString::fromStdString(program), args);
  ProgramRun result;
  if (!p.waitForStarted(30000)) return result;
  // A run that ends before the delay is up is not marked as killed and reports its own exit code.
  if (killAfterMs >= 0 && !p.waitForFinished(killAfterMs)) {
    p.kill();  // SIGKILL
    result.killed = true;
  }
  p.waitForFinished(600000);
  result.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // A killed or crashed run keeps the initial status, so its exit code is not taken for a result
  // of the program.
  if (p.exitStatus() == QProcess::NormalExit && !result.killed) result.status = p.exitCode();
  result.out = p.readAllStandardOutput().toStdString();
  result.err = p.readAllStandardError().toStdString();
  return result;
}

Content dataContent(const fs::path& datVer) {
  Content content;
  std::error_code ec;
  // With the error code a missing directory yields no entries, and the result is then empty
  // instead of an exception.
  for (const auto& org : fs::directory_iterator(datVer, ec)) {
    const std::string ico = org.path().filename().string();
    if (ico == "COMMON" || !org.is_directory()) continue;
    if (fs::exists(org.path() / "bvico.add"))
      readDictionary(org.path() / "bvico.add", runmodel::DictionaryKind::Organization, ico,
                     content);
    // Year tables are keyed by organization, year and table, the organization's own by
    // organization and table.
    for (const auto& year : fs::directory_iterator(org.path(), ec))
      if (fs::exists(year.path() / "bvicorok.add"))
        readDictionary(year.path() / "bvicorok.add", runmodel::DictionaryKind::Year,
                       ico + "/" + year.path().filename().string(), content);
  }
  return content;
}

std::map<std::string, std::string> fileBytes(const fs::path& dir) {
  std::map<std::string, std::string> files;
  // Paths relative to dir are the keys, so trees of two installations can be compared.
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) files[fs::relative(e.path(), dir).string()] = readFile(e.path());
  return files;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
  }
  return out;
}

long countOperations(const std::function<ProgramRun(const Fault&)>& run, const fs::path& scratch) {
  Fault counting;
  counting.countFile = scratch / "operations.count";
  const ProgramRun r = run(counting);
  // A run that fails by itself may stop early, and its count would not cover the whole series of
  // operations.
  if (r.status != 0) throw std::runtime_error("the counting run failed: " + r.out + r.err);
  return std::strtol(readFile(*counting.countFile).c_str(), nullptr, 10);
}

std::vector<long> faultPoints(long total, int defaultCount) {
  const char* setting = std::getenv("BRV_FAULT_POINTS");
  std::vector<long> points;
  if (setting && std::string(setting) == "all") {
    for (long n = 1; n <= total; ++n) points.push_back(n);
    return points;
  }
  const long count = std::max(1L, setting ? std::strtol(setting, nullptr, 10) : defaultCount);
  // Spreads the points evenly from the first operation to the last: a total of 100 and a count of
  // 5 give 1, 25, 50, 75 and 100.
  for (long i = 0; i < count; ++i) points.push_back(1 + i * (total - 1) / std::max(1L, count - 1));
  // The last three operations are tried as well, here 98, 99 and 100; the duplicates this brings
  // are removed below.
  for (long n = std::max(1L, total - 2); n <= total; ++n) points.push_back(n);
  std::sort(points.begin(), points.end());
  points.erase(std::unique(points.begin(), points.end()), points.end());
  return points;
}

int killTrials(int defaultCount) {
  // A setting that is not a number gives 0 trials, as atoi does.
  const char* setting = std::getenv("BRV_KILL_TRIALS");
  return setting ? std::atoi(setting) : defaultCount;
}

OutcomeTable::OutcomeTable(std::string name) : name_(std::move(name)) {
  text_ = "N\toperation\tstatus\tshown\tverdict\n";
}

// Writing in the destructor keeps the rows collected so far even when a test returns early. Errors
// are passed over, since a destructor must not throw.
OutcomeTable::~OutcomeTable() {
  const fs::path dir = fs::path(BRV_BINARY_DIR) / "artifacts";
  std::error_code ec;
  fs::create_directories(dir, ec);
  std::ofstream(dir / (name_ + ".tsv"), std::ios::binary) << text_;
}

void OutcomeTable::add(long n, const std::string& operation, int status,
                       const std::string& shown, const std::string& verdict) {
  text_ += std::to_string(n) + "\t" + operation + "\t" + std::to_string(status) + "\t" + shown +
           "\t" + verdict + "\n";
}

std::string faultedOperation(const fs::path& logFile) {
  const auto all = lines(readFile(logFile));
  if (all.empty()) return "";
  // "N kind path errno" -> "kind path"
  const std::string& line = all.front();
  // Cutting at the first and the last space keeps paths with spaces whole: "57 rename /a b/c
  // ENOSPC" gives "rename /a b/c".
  const std::size_t first = line.find(' ');
  const std::size_t last = line.rfind(' ');
  return first == std::string::npos || last <= first ? line : line.substr(first + 1, last - first - 1);
}

std::string shownFailure(const ProgramRun& run) {
  // Standard output is searched first and for errors only, so an error there wins over a warning
  // on standard error. An empty result means that neither was shown.
  for (const std::string& line : lines(run.out))
    if (line.find("Chyba") != std::string::npos) return line;
  for (const std::string& line : lines(run.err))
    if (line.find("Chyba") != std::string::npos || line.find("POZOR") != std::string::npos ||
        line.find("Upozornenie") != std::string::npos)
      return line;
  return "";
}

}  // namespace faulttest
