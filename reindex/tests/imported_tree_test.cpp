// brvidx10 --batch on a tree that the import program made: the demo DOS export written by
// brvdosexport, imported by brvimp10 --batch, then reindexed, damaged and reindexed again, each
// program run as a separate process as a technician would run them.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ini.h"
#include "platform/tests/temp_dir.h"
#include "reindex/protocol.h"
#include "shared/run/dictionary_tables.h"
#include "reindex/tests/reindex_tree.h"
#include "shared/run/text_columns.h"
#include "shared/run/log_file.h"

namespace reindex {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;
  std::string out, err;
};

// <root>/TRIVAX/BRVN2018 (brvn.ini, the main program of version 1.0), <root>/DATA, the demo
// export in <root>/EXPORT, the working directory <root>/work. The settings directory is empty,
// so both programs use the shipped passwords, as on a fresh installation.
class ImportedTree {
 public:
  ImportedTree() {
    fs::create_directories(installDir());
    fs::create_directories(root() / "DATA");
    fs::create_directories(work());
    fs::create_directories(root() / "config");
    fs::copy_file(fs::path(BRV_FIXTURES_DIR) / "pe" / "brvn-1.0.exe", installDir() / "brvn.exe");
    platform::writeIniValue(installDir() / "brvn.ini", "OPTIONS", "PathDat",
                            (root() / "DATA").string() + "/");
  }

  fs::path root() const { return dir_.path(); }
  fs::path installDir() const { return root() / "TRIVAX" / "BRVN2018"; }
  fs::path datVer() const { return root() / "DATA" / "BRVN-D10"; }
  fs::path work() const { return root() / "work"; }

  Outcome run(const QString& program, const QStringList& arguments) const {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", QString::fromStdString((root() / "config").string()));
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(root().string()));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(QString::fromStdString(work().string()));
    p.start(program, arguments);
    if (!p.waitForFinished(600000)) return {};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            p.readAllStandardOutput().toStdString(), p.readAllStandardError().toStdString()};
  }

  Outcome reindex(const QStringList& extra = {}) const {
    return run(BRVIDX10_PATH, QStringList{"--batch", "--install-dir",
                                          QString::fromStdString(installDir().string())} +
                                  extra);
  }

 private:
  platform::testing::TempDir dir_;
};

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

std::string tableLine(const std::string& table, const std::string& status) {
  return runmodel::alignLeft("  " + table + ".adt ", 26) + runmodel::alignLeft(status, 35) + "   Ok";
}

// The dictionaries below the data directory: "<ico>" and "<ico>/ROK-yyyy", sorted.
std::vector<std::string> dictionaries(const fs::path& datVer) {
  std::vector<std::string> out;
  for (const auto& org : fs::directory_iterator(datVer)) {
    if (!fs::exists(org.path() / "bvico.add")) continue;
    out.push_back(org.path().filename().string());
    for (const auto& year : fs::directory_iterator(org.path()))
      if (fs::exists(year.path() / "bvicorok.add"))
        out.push_back(org.path().filename().string() + "/" + year.path().filename().string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The status of every table line of the output, dictionary by dictionary: the heading
// "Databáza <ico> <name>" or "  Databáza ROK-yyyy" opens the next one.
std::vector<std::vector<std::string>> tableLinesPerDictionary(const std::string& out) {
  std::vector<std::vector<std::string>> groups;
  std::size_t start = 0;
  while (start < out.size()) {
    std::size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    const std::string line = out.substr(start, end - start);
    start = end + 1;
    if (line.rfind("Databáza ", 0) == 0 || line.rfind("  Databáza ", 0) == 0)
      groups.emplace_back();
    else if (!groups.empty() && line.find(".adt ") != std::string::npos)
      groups.back().push_back(line);
  }
  return groups;
}

TEST(ImportedTreeTest, ImportThenReindexThenRepairADamagedTable) {
  ImportedTree tree;
  const fs::path exportDir = tree.root() / "EXPORT";
  Outcome o = tree.run(BRVDOSEXPORT_PATH, {QString::fromStdString(exportDir.string())});
  ASSERT_EQ(0, o.status) << o.err;
  o = tree.run(BRVIMP10_PATH, {"--batch", "--install-dir",
                               QString::fromStdString(tree.installDir().string()), "--dos-dir",
                               QString::fromStdString(exportDir.string())});
  ASSERT_EQ(0, o.status) << o.out << o.err;
  const std::vector<std::string> made = dictionaries(tree.datVer());
  ASSERT_EQ(6u, made.size()) << "two organizations with two years each";

  // Every table of every dictionary the import made, none changed, the log and the marker.
  o = tree.reindex();
  EXPECT_EQ(0, o.status) << o.err;
  EXPECT_EQ(joined(runmodel::readLogLines(tree.work() / std::string(kLogFile))), o.out);
  const auto groups = tableLinesPerDictionary(o.out);
  ASSERT_EQ(made.size(), groups.size()) << o.out;
  for (std::size_t d = 0; d < made.size(); ++d) {
    SCOPED_TRACE(made[d]);
    const bool year = made[d].find("/ROK-") != std::string::npos;
    std::vector<std::string> expected;
    for (const std::string& table : runmodel::reindexedTables(
             year ? runmodel::DictionaryKind::Year : runmodel::DictionaryKind::Organization))
      expected.push_back(tableLine(table, "Bez zmeny"));
    EXPECT_EQ(expected, groups[d]);
  }
  EXPECT_NE(std::string::npos, o.err.find("Bez vykonaných zmien !")) << o.err;
  const fs::path marker = tree.root() / "DATA" / "brvn-ver.inf";
  ASSERT_TRUE(fs::exists(marker));
  fs::remove(marker);

  // One table's indexes stamped by another collator version: repaired without complete
  // reindex, reported, and accepted as it is by the next run.
  const fs::path damagedYear = tree.datVer() / made[1];
  testing::ReindexTree::stampOtherCollatorVersion(damagedYear, "pri_poh");
  o = tree.reindex();
  EXPECT_EQ(0, o.status) << o.err;
  EXPECT_NE(std::string::npos, o.out.find(tableLine("pri_poh", "Reindexovaný - oprava indexov")))
      << o.out;
  EXPECT_NE(std::string::npos,
            o.err.find("Reindexácia dokončená - ÚSPEŠNE !\n\nReindexované súbory: 1 (z toho "
                       "opravy: 1)"))
      << o.err;
  EXPECT_TRUE(fs::exists(marker));
  o = tree.reindex();
  EXPECT_EQ(0, o.status) << o.err;
  EXPECT_EQ(std::string::npos, o.out.find("oprava indexov")) << o.out;
  EXPECT_NE(std::string::npos, o.err.find("Bez vykonaných zmien !")) << o.err;
}

}  // namespace
}  // namespace reindex
