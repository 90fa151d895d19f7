// The export's code page checked before anything is created.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>

#include "engine/dbf/dos_table.h"
#include "import/code_page_precheck.h"
#include "import/tests/import_layout.h"

namespace brvimp {
namespace {

using ::testing::HasSubstr;
using test_support::ImportLayout;
using test_support::readFile;

// An organizations catalogue whose names are written in Kamenický.
void writeKamenickyCatalogue(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir);
  const auto path = dir / "k___corg.dbf";
  engine::dbf::DosTable::create(path,
                                {{"ICO", 'C', 8, 0, 0}, {"POR", 'C', 2, 0, 0},
                                 {"NAZ", 'C', 40, 0, 0}, {"ROK", 'C', 4, 0, 0}},
                                platform::CodePage::Kamenicky);
  engine::dbf::DosTable table(path, true, platform::CodePage::Kamenicky);
  std::vector<std::vector<engine::Value>> rows;
  // Numbers no organization directory can have: a run told to go on refuses the rows at once.
  for (int i = 0; i < 3; ++i)
    rows.push_back({"bad", "1", "Šťastná jedáleň Čačaková ďaľšia žiť", "2018"});
  table.appendMany(rows);
  table.flush();
}

TEST(CodePageCheck, TextOfTheOtherPageIsSuspected) {
  ImportLayout layout;
  EXPECT_EQ(suspectedCodePage(layout.exportDir(), platform::CodePage::Cp852), std::nullopt);
  EXPECT_EQ(suspectedCodePage(layout.exportDir(), platform::CodePage::Kamenicky),
            platform::CodePage::Cp852);
  const auto other = layout.root() / "KAM";
  writeKamenickyCatalogue(other);
  EXPECT_EQ(suspectedCodePage(other, platform::CodePage::Cp852), platform::CodePage::Kamenicky);
  EXPECT_THAT(codePageWarning(platform::CodePage::Kamenicky, platform::CodePage::Cp852),
              HasSubstr("KAMENICKY"));
}

TEST(CodePageCheck, TheUnattendedRunRefusesUnlessTold) {
  ImportLayout layout;
  const auto other = layout.root() / "KAM";
  writeKamenickyCatalogue(other);
  auto run = [&](const std::string& extra) {
    const std::string command = "cd '" + layout.workDir().string() + "' && XDG_RUNTIME_DIR='" +
                                layout.runtimeDir().string() + "' '" BRVIMP10_PATH "' --batch" +
                                " --install-dir '" + layout.installDir().string() + "'" +
                                " --dos-dir '" + other.string() + "'" + extra + " > '" +
                                (layout.root() / "out").string() + "' 2> '" +
                                (layout.root() / "err").string() + "'";
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  };
  EXPECT_EQ(run(""), 2);
  EXPECT_THAT(readFile(layout.root() / "err"), HasSubstr("KAMENICKY"));
  EXPECT_FALSE(std::filesystem::exists(layout.pathWin()));  // nothing created
  EXPECT_FALSE(std::filesystem::exists(layout.workDir() / "brvimp10.log"));

  // Told to go on, the run starts after the warning.
  EXPECT_NE(run(" --code-page-ok"), 2);
  EXPECT_THAT(readFile(layout.root() / "err"), HasSubstr("KAMENICKY"));
  EXPECT_TRUE(std::filesystem::exists(layout.workDir() / "brvimp10.log"));
}

}  // namespace
}  // namespace brvimp
