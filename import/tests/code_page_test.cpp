// The export's DOS code page: the setting and option that name it, the check of the export's
// text before anything is created, and an export in Kamenický imported with the setting.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "engine/components/ads_query.h"
#include "engine/dbf/dbf_file.h"
#include "engine/dbf/dos_table.h"
#include "engine/dbf/file_lookup.h"
#include "engine/dbf/free_table.h"
#include "import/code_page_precheck.h"
#include "import/export_code_page.h"
#include "import/tests/import_layout.h"
#include "scripts/dictionary_creation.h"
#include "shared/run/dictionary_tables.h"

namespace brvimp {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using platform::CodePage;
using test_support::ImportLayout;
using test_support::clearLanguageDriver;
using test_support::readFile;

void writeSettings(const ImportLayout& layout, const std::string& extraLines) {
  std::ofstream(layout.installDir() / "brvn.ini", std::ios::trunc)
      << "[OPTIONS]\r\nPathDat=" << layout.pathDat() << "\r\n" << extraLines;
}

// An organizations catalogue whose names are written in Kamenický, as the DOS module writes it.
void writeKamenickyCatalogue(const fs::path& dir, bool headerNamesThePage = false) {
  fs::create_directories(dir);
  const auto path = dir / "k___corg.dbf";
  engine::dbf::DosTable::create(path,
                                {{"ICO", 'C', 8, 0, 0}, {"POR", 'C', 2, 0, 0},
                                 {"NAZ", 'C', 40, 0, 0}, {"ROK", 'C', 4, 0, 0}},
                                CodePage::Kamenicky);
  {
    engine::dbf::DosTable table(path, true, CodePage::Kamenicky);
    std::vector<std::vector<engine::Value>> rows;
    // Numbers no organization directory can have: a run told to go on refuses the rows at once.
    for (int i = 0; i < 3; ++i)
      rows.push_back({"bad", "1", "Šťastná jedáleň Čačaková ďaľšia žiť", "2018"});
    table.appendMany(rows);
    table.flush();
  }
  if (!headerNamesThePage) clearLanguageDriver(path);
}

// CP852 bytes rewritten as Kamenický writes the same letters. The DOS editor's soft line break
// (8D 0A) in memos is a control pair, not a letter, and stays.
void cp852ToKamenicky(std::string& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte < 0x80 || (byte == 0x8D && i + 1 < bytes.size() && bytes[i + 1] == '\n')) continue;
    const char32_t letter = platform::oemCharacterOf(byte, CodePage::Cp852);
    const auto converted = platform::oemByteOf(letter, CodePage::Kamenicky);
    ASSERT_TRUE(converted) << "byte " << int(byte) << " has no Kamenický counterpart";
    bytes[i] = static_cast<char>(*converted);
  }
}

// The export of `dir` (CP852, as the fixtures) turned into the same export in Kamenický: the
// text fields of every table and its memos converted, the indexes rebuilt over the new text.
void convertExportToKamenicky(const fs::path& dir) {
  for (const fs::path& dbf : engine::dbf::filesWithExtension(dir, ".dbf")) {
    {
      engine::dbf::DbfFile file(dbf, true, CodePage::Cp852);
      ASSERT_EQ(file.languageDriver(), 0) << dbf;
      std::string raw;
      for (std::uint32_t r = 1; r <= file.recordCount(); ++r) {
        file.readRecord(r, raw);
        for (const auto& f : file.fields()) {
          if (f.type != 'C') continue;
          std::string text = raw.substr(f.offset, f.length);
          cp852ToKamenicky(text);
          raw.replace(f.offset, f.length, text);
        }
        file.writeRecord(r, raw);
      }
      file.flush();
    }
    const fs::path memo = engine::dbf::DosTable::memoPathOf(dbf);
    if (fs::exists(memo)) {
      std::string bytes = readFile(memo);
      std::string blocks = bytes.substr(512);  // the first block holds the next free block
      cp852ToKamenicky(blocks);
      std::ofstream(memo, std::ios::binary | std::ios::trunc) << bytes.substr(0, 512) << blocks;
    }
    engine::dbf::FreeTableOptions exclusive;
    exclusive.exclusive = true;
    exclusive.codePage = CodePage::Kamenicky;
    engine::dbf::FreeTable table(dir, dbf.filename().string(), exclusive);
    table.reindex();
    table.close();
  }
}

struct BatchResult {
  int status = -1;
  std::string err;
};

BatchResult runBatch(const ImportLayout& layout, const fs::path& exportDir, const std::string& extra) {
  const fs::path out = layout.root() / "out", err = layout.root() / "err";
  const std::string command = "cd '" + layout.workDir().string() + "' && XDG_RUNTIME_DIR='" +
                              layout.runtimeDir().string() + "' '" BRVIMP10_PATH "' --batch" +
                              " --install-dir '" + layout.installDir().string() + "'" +
                              " --dos-dir '" + exportDir.string() + "'" + extra + " > '" +
                              out.string() + "' 2> '" + err.string() + "'";
  const int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFile(err)};
}

// Every row of every table the import fills, in every dictionary of the fixtures' catalogue,
// one line each ("dictionary table: value|value|...").
std::vector<std::string> importedRows(const ImportLayout& layout) {
  std::vector<std::string> rows;
  auto dump = [&](const fs::path& dictionary, runmodel::DictionaryKind kind) {
    TAdsConnection connection;
    scripts::connectAdministrator(connection, dictionary);
    for (const runmodel::DictionaryTable& t : runmodel::importedTables(kind)) {
      TAdsQuery q(&connection);
      q.SQL.SetText("SELECT * FROM " + std::string(t.table));
      q.Open();
      for (q.First(); !q.Eof(); q.Next()) {
        std::string row = fs::relative(dictionary, layout.pathWin()).string() + " " +
                          std::string(t.table) + ":";
        for (int i = 0; i < q.FieldCount(); ++i) row += q.Fields(i).AsString() + "|";
        rows.push_back(row);
      }
    }
  };
  for (const char* ico : {"12345678", "87654321"})
    dump(layout.pathWin() / ico / "bvico.add", runmodel::DictionaryKind::Organization);
  for (const char* year : {"12345678/ROK-2018", "12345678/ROK-2019", "87654321/ROK-2018"})
    dump(layout.pathWin() / year / "bvicorok.add", runmodel::DictionaryKind::Year);
  std::sort(rows.begin(), rows.end());
  return rows;
}

TEST(ExportCodePage, TheSettingAndTheOptionNameThePage) {
  ImportLayout layout;
  struct Case {
    std::string settingLine;
    std::optional<CodePage> option;
    std::optional<CodePage> page;
  };
  const Case cases[] = {
      {"", std::nullopt, CodePage::Cp852},  // no key: the DOS module's own page
      {"DosCodePage=\r\n", std::nullopt, CodePage::Cp852},
      {"DosCodePage=kamenicky\r\n", std::nullopt, CodePage::Kamenicky},
      {"DosCodePage = KEYBCS2 \r\n", std::nullopt, CodePage::Kamenicky},
      {"DosCodePage=437\r\n", std::nullopt, CodePage::Cp437},
      {"DosCodePage=KAMENICKY\r\n", CodePage::Cp852, CodePage::Cp852},  // the option wins
      {"DosCodePage=latin2\r\n", CodePage::Kamenicky, CodePage::Kamenicky},
      {"DosCodePage=latin2\r\n", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settingLine);
    writeSettings(layout, c.settingLine);
    const CodePageSetting setting = exportCodePage(layout.pathRoot(), c.option);
    EXPECT_EQ(setting.codePage, c.page);
    if (!c.page) {
      EXPECT_THAT(setting.error, HasSubstr("\"latin2\""));
      EXPECT_THAT(setting.error, HasSubstr("DosCodePage"));
      EXPECT_THAT(setting.error, HasSubstr(layout.pathRoot() + "brvn.ini"));
    }
  }
  std::string error;
  EXPECT_EQ(codePageOption("Kamenicky", error), CodePage::Kamenicky);
  EXPECT_EQ(codePageOption("cp1250", error), std::nullopt);
  EXPECT_THAT(error, HasSubstr("\"cp1250\""));
}

TEST(CodePageCheck, TextOfTheOtherPageIsSuspected) {
  ImportLayout layout;
  EXPECT_EQ(suspectedCodePage(layout.exportDir(), CodePage::Cp852), std::nullopt);
  EXPECT_EQ(suspectedCodePage(layout.exportDir(), CodePage::Kamenicky), CodePage::Cp852);
  const auto other = layout.root() / "KAM";
  writeKamenickyCatalogue(other);
  EXPECT_EQ(suspectedCodePage(other, CodePage::Cp852), CodePage::Kamenicky);
  EXPECT_EQ(suspectedCodePage(other, CodePage::Kamenicky), std::nullopt);
  const std::string warning = codePageWarning(CodePage::Kamenicky, CodePage::Cp852);
  EXPECT_THAT(warning, HasSubstr("DosCodePage=KAMENICKY"));
  EXPECT_THAT(warning, HasSubstr("--code-page KAMENICKY"));

  // A table whose header names its page is read in that page: nothing is suspected.
  const auto named = layout.root() / "NAMED";
  writeKamenickyCatalogue(named, true);
  EXPECT_EQ(suspectedCodePage(named, CodePage::Cp852), std::nullopt);
}

TEST(CodePageCheck, TheHeaderAndTheSettingDisagreeingTheTextDecides) {
  ImportLayout layout;
  const auto dir = layout.root() / "NAMED";
  writeKamenickyCatalogue(dir, true);
  const auto path = dir / "k___corg.dbf";
  // Header and text say Kamenický: a CP852 setting does not garble it.
  EXPECT_EQ(engine::dbf::DbfFile(path, false, CodePage::Cp852).codePage(), CodePage::Kamenicky);
  {
    engine::dbf::DosTable table(path, false, CodePage::Cp852);
    std::string raw;
    table.read(1, raw);
    EXPECT_EQ(std::get<std::string>(table.value(raw, 2, 1)),
              "Šťastná jedáleň Čačaková ďaľšia žiť");
  }
  // A header that names Kamenický over CP852 text (a tool that set the byte only): the text.
  const auto stamped = layout.exportDir() / "k118codo.dbf";
  {
    std::fstream f(stamped, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(29);
    f.put(static_cast<char>(0x68));
  }
  EXPECT_EQ(engine::dbf::DbfFile(stamped, false, CodePage::Cp852).codePage(), CodePage::Cp852);
  // Text that tells nothing leaves the header's page.
  const auto plain = dir / "plain.dbf";
  engine::dbf::DosTable::create(plain, {{"KOD", 'C', 8, 0, 0}}, CodePage::Kamenicky);
  EXPECT_EQ(engine::dbf::DbfFile(plain, false, CodePage::Cp852).codePage(), CodePage::Kamenicky);
}

TEST(CodePageCheck, TheUnattendedRunRefusesUnlessTold) {
  ImportLayout layout;
  const auto other = layout.root() / "KAM";
  writeKamenickyCatalogue(other);
  BatchResult run = runBatch(layout, other, "");
  EXPECT_EQ(run.status, 2);
  EXPECT_THAT(run.err, HasSubstr("KAMENICKY"));
  EXPECT_FALSE(fs::exists(layout.pathWin()));  // nothing created
  EXPECT_FALSE(fs::exists(layout.workDir() / "brvimp10.log"));

  // Told to go on, the run starts after the warning.
  run = runBatch(layout, other, " --code-page-ok");
  EXPECT_NE(run.status, 2);
  EXPECT_THAT(run.err, HasSubstr("KAMENICKY"));
  EXPECT_TRUE(fs::exists(layout.workDir() / "brvimp10.log"));
}

TEST(CodePageCheck, AWrongPageIsRefusedNamingTheValue) {
  ImportLayout layout;
  BatchResult run = runBatch(layout, layout.exportDir(), " --code-page CP1250");
  EXPECT_EQ(run.status, 2);
  EXPECT_THAT(run.err, HasSubstr("\"CP1250\""));
  run = runBatch(layout, layout.exportDir(), " --code-page");
  EXPECT_EQ(run.status, 2);
  EXPECT_THAT(run.err, HasSubstr("--code-page needs a value"));
  writeSettings(layout, "DosCodePage=Latin 2\r\n");
  run = runBatch(layout, layout.exportDir(), "");
  EXPECT_EQ(run.status, 2);
  EXPECT_THAT(run.err, HasSubstr("\"Latin 2\""));
  EXPECT_THAT(run.err, HasSubstr("DosCodePage"));
  EXPECT_FALSE(fs::exists(layout.pathWin()));
  EXPECT_FALSE(fs::exists(layout.workDir() / "brvimp10.log"));
}

TEST(CodePageImport, AKamenickyExportArrivesAsTheSameExportInCp852) {
  ImportLayout cp852;
  ASSERT_EQ(runBatch(cp852, cp852.exportDir(), "").status, 1);  // the fixtures' known failures
  const std::vector<std::string> expected = importedRows(cp852);
  ASSERT_GT(expected.size(), 100u);
  ASSERT_TRUE(std::any_of(expected.begin(), expected.end(), [](const std::string& row) {
    return row.find("Kuchyňa") != std::string::npos;
  }));

  ImportLayout kamenicky;
  convertExportToKamenicky(kamenicky.exportDir());
  // Read as CP852 the letters with háček would change: refused, naming the page and the fix.
  BatchResult run = runBatch(kamenicky, kamenicky.exportDir(), "");
  EXPECT_EQ(run.status, 2);
  EXPECT_THAT(run.err, HasSubstr("KAMENICKY"));
  EXPECT_THAT(run.err, HasSubstr("DosCodePage=KAMENICKY"));
  EXPECT_FALSE(fs::exists(kamenicky.pathWin()));
  // The option for one run overrides the setting: CP852 over a Kamenický setting is refused.
  writeSettings(kamenicky, "DosCodePage=KAMENICKY\r\n");
  EXPECT_EQ(runBatch(kamenicky, kamenicky.exportDir(), " --code-page 852").status, 2);
  EXPECT_FALSE(fs::exists(kamenicky.pathWin()));

  // With the setting, the same dictionaries as from the CP852 export.
  run = runBatch(kamenicky, kamenicky.exportDir(), "");
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(importedRows(kamenicky), expected);
}

}  // namespace
}  // namespace brvimp
