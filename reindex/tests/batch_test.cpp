// The window-less mode as a separate process: its output, log, marker file and exit status.
#include <gtest/gtest.h>

#include <sys/file.h>

#include <QProcess>
#include <QProcessEnvironment>

#include "platform/tests/support/file_lock_holder.h"
#include "reindex/batch.h"
#include "reindex/protocol.h"
#include "reindex/tests/reindex_tree.h"

namespace reindex {
namespace {

namespace fs = std::filesystem;
using testing::ReindexTree;

struct Outcome {
  int status = -1;
  std::string out, err;
};

Outcome runBrvidx10(const ReindexTree& tree, QStringList arguments) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_CONFIG_HOME", QString::fromStdString(testing::childConfigHome(tree.root()).string()));
  env.insert("XDG_RUNTIME_DIR", QString::fromStdString(tree.root().string()));
  p.setProcessEnvironment(env);
  p.setWorkingDirectory(QString::fromStdString(tree.work().string()));
  arguments.prepend("--batch");
  arguments << "--install-dir" << QString::fromStdString(tree.installDir().string());
  p.start(BRVIDX10_PATH, arguments);
  if (!p.waitForFinished(300000)) return {};
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
          p.readAllStandardOutput().toStdString(), p.readAllStandardError().toStdString()};
}

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

TEST(BatchTest, SuccessfulCompleteRunPrintsTheProtocolAndWritesTheMarker) {
  ReindexTree tree;
  ReindexTree::stampOtherCollatorVersion(tree.year(testing::kIco2, "2018"), "cis_odo");
  const Outcome o = runBrvidx10(tree, {"--complete"});
  EXPECT_EQ(kBatchOk, o.status) << o.err;
  EXPECT_EQ(joined(tree.log()), o.out);  // every line, as the log holds it
  EXPECT_NE(std::string::npos, o.out.find(fPadText("  cis_odo.adt ", 26) +
                                          fPadText("Reindexovaný - oprava indexov", 35) + "   Ok"));
  EXPECT_NE(std::string::npos, o.out.find("KOMPLETNÁ REINDEXÁCIA DOKONČENÁ - ÚSPEŠNE"));
  EXPECT_NE(std::string::npos,
            o.err.find("Kompletná reindexácia dokončená - ÚSPEŠNE !\n\nReindexované súbory: 66 "
                       "(z toho opravy: 1)"))
      << o.err;
  EXPECT_TRUE(fs::exists(tree.dat() / "brvn-ver.inf"));
}

TEST(BatchTest, AnInstallationWithoutTheMainProgramRunsWithoutAnyVersion) {
  ReindexTree tree;
  fs::remove(tree.installDir() / "brvn.exe");
  const Outcome o = runBrvidx10(tree, {});
  EXPECT_EQ(kBatchOk, o.status) << o.err;
  EXPECT_NE(std::string::npos, o.err.find("brvidx10: Hlavný program Borvana brvn.exe")) << o.err;
  EXPECT_EQ(std::string::npos, o.err.find("nezhoduje")) << o.err;
}

TEST(BatchTest, ErrorsGiveStatusOneAndNoMarker) {
  ReindexTree tree;
  fs::remove(tree.organization(testing::kIco1) / "cis_obd.adi");
  const Outcome o = runBrvidx10(tree, {});
  EXPECT_EQ(kBatchErrors, o.status) << o.err;
  EXPECT_EQ(joined(tree.log()), o.out);
  EXPECT_NE(std::string::npos, o.out.find("NEPREVEDENÁ"));
  EXPECT_NE(std::string::npos, o.err.find("Chyba: POZOR !\nTabuľka "));
  EXPECT_FALSE(fs::exists(tree.dat() / "brvn-ver.inf"));
}

TEST(BatchTest, StoppedRunsGiveStatusTwo) {
  {
    SCOPED_TRACE("version question answered No");
    ReindexTree tree;
    fs::copy_file(fs::path(BRV_FIXTURES_DIR) / "pe" / "brvn-1.1.exe",
                  tree.installDir() / "brvn.exe", fs::copy_options::overwrite_existing);
    const Outcome o = runBrvidx10(tree, {});
    EXPECT_EQ(kBatchStopped, o.status);
    EXPECT_NE(std::string::npos, o.err.find("Základná verzia programu Borvana v1.1 sa nezhoduje"));
    EXPECT_NE(std::string::npos, o.err.find("-> Nie"));
    EXPECT_EQ("", o.out);
    EXPECT_FALSE(fs::exists(tree.work() / "brvidx10.log"));
    const Outcome anyVersion = runBrvidx10(tree, {"--any-version"});
    EXPECT_EQ(kBatchOk, anyVersion.status) << anyVersion.err;
  }
  {
    SCOPED_TRACE("versioned data directory missing");
    ReindexTree tree;
    fs::remove_all(tree.datVer());
    const Outcome o = runBrvidx10(tree, {});
    EXPECT_EQ(kBatchStopped, o.status);
    EXPECT_NE(std::string::npos, o.err.find("Adresár aktuálnej databázy Borvana"));
  }
  {
    SCOPED_TRACE("common dictionary in use: no waiting for a retry");
    ReindexTree tree;
    platform::testing::ForkedHolder holder =
        platform::testing::holdFileLock(tree.datVer() / "COMMON" / "bvcom.add", LOCK_SH | LOCK_NB);
    ASSERT_TRUE(holder.holding());
    const Outcome o = runBrvidx10(tree, {});
    EXPECT_EQ(kBatchStopped, o.status);
    EXPECT_NE(std::string::npos, o.err.find("Databázu Borvana práve niekto používa!"));
    EXPECT_NE(std::string::npos, o.err.find("-> Prerušiť"));
    EXPECT_FALSE(fs::exists(tree.work() / "brvidx10.log"));
  }
  {
    SCOPED_TRACE("unknown argument");
    ReindexTree tree;
    EXPECT_EQ(kBatchStopped, runBrvidx10(tree, {"--fast"}).status);
  }
}

}  // namespace
}  // namespace reindex
