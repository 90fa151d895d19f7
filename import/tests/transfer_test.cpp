// The table transfer's lines and messages, the content check, and the data module's reports.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/components/ads_query.h"
#include "engine/components/ads_table.h"
#include "import/error_report.h"
#include "import/table_transfer.h"
#include "import/tests/import_parts.h"
#include "platform/ui/dialogs.h"
#include "scripts/dictionary_creation.h"
#include "shared/run/text_columns.h"

namespace brvimp {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using platform::ui::Message;
using platform::ui::MessageKind;
using namespace test_support;

// A dictionary of test tables below the layout's root, connected as ConCom of a data module.
struct TransferHarness : RunParts<> {
  // The base parts are built before transfer, which takes them as arguments. The dictionary is
  // created and connected only afterwards, in the body, so transfer has to look up the connection
  // when a copy runs and not when it is constructed.
  explicit TransferHarness(ImportLayout& l)
      : RunParts(l, l.root().string() + "/"), transfer(protocol, view, data) {
    const std::filesystem::path file = l.root() / "TEST" / "bvtest.add";
    scripts::createDictionaryFile(l.root(), file);
    scripts::connectAdministrator(data.ConCom, file);
  }
  void sql(const std::string& text) { data.ConCom.Execute(text); }
  // Needs at least one protocol line, so call it only after a copy has reported.
  std::string lastLine() const { return protocol.lines().back(); }
  std::string dictDir() const { return (layout.root() / "TEST").string(); }

  TableTransfer transfer;
};

// Ale is wide enough here for the texts of k118cale. The "copy refused" case below declares the
// same table with Char(3) to make the copy fail.
const char* kAllergens = "CREATE TABLE cis_ale ( rCis Char(15), rDas Char(1), Ale Char(50) ) IN DATABASE;";

TEST(TableTransfer, EqualCountsWithOtherContentAreAnError) {
  ImportLayout layout;
  TransferHarness h(layout);
  h.sql(kAllergens);
  // The destination changes what it is given: every count agrees, the content does not.
  h.sql("CREATE TRIGGER trAle ON cis_ale AFTER INSERT BEGIN UPDATE cis_ale SET Ale = 'x'; END;");
  // The result is true although the line reports an error: it says that the rows were copied, not
  // that they agree. The difference is found in the line and in the record's contentCheck.
  EXPECT_TRUE(h.transfer.BatchMoveExecute("k118cale", "cis_ale", "Com"));
  EXPECT_EQ(h.lastLine(), "  k118cale.dbf  (    8 záz.)  " +
                              fStrLengthLeft(".../TEST/cis_ale", 43) +
                              "  (    8 záz.)  Chyba ! Obsah záznamov nesúhlasí !");
  ASSERT_EQ(h.report.records.size(), 1u);
  EXPECT_EQ(h.report.records[0].contentCheck, runmodel::ContentCheck::Different);
  EXPECT_EQ(h.report.records[0].sourceCount, 8);
  EXPECT_EQ(h.report.records[0].destinationCount, 8);
  // Differing content is reported in the protocol only; no dialog interrupts the run for it.
  EXPECT_TRUE(h.dialogs.messages().empty());

  // The same copy into a table that keeps what it is given: "Ok".
  h.sql("CREATE TABLE cis_al2 ( rCis Char(15), rDas Char(1), Ale Char(50) ) IN DATABASE;");
  // The connection is named "com" here and "Com" above, and both must lead to ConCom.
  EXPECT_TRUE(h.transfer.BatchMoveExecute("k118cale", "cis_al2", "com"));
  EXPECT_THAT(h.lastLine(), ::testing::EndsWith("  (    8 záz.)  Ok"));
  EXPECT_EQ(h.report.records[1].contentCheck, runmodel::ContentCheck::Equal);
}

TEST(TableTransfer, EachFailureHasItsLineAndMessage) {
  // The expected texts are functions because they contain the temporary directory of a harness
  // that is built anew for each case.
  struct Case {
    const char* name;
    std::function<void(TransferHarness&)> setup;
    const char* oldName;
    const char* newName;
    bool result;
    runmodel::StatusKind status;
    std::function<std::string(TransferHarness&)> line;      // the whole protocol line
    std::function<std::string(TransferHarness&)> message;   // "" for none
  };
  // In the four cases with a bad source no destination table is created, yet the line names the
  // source as the problem. The source must therefore be checked before the destination is looked
  // at.
  const std::vector<Case> cases = {
      {"source missing", [](TransferHarness&) {}, "k119kaev", "cis_ale", false, runmodel::StatusKind::Skipped,
       [](TransferHarness&) {
         // 14 characters of file name, 73 blanks and 2 more put the question mark after 89
         // characters, level with the results of copied tables.
         return "  k119kaev.dbf" + std::string(73, ' ') + "  ?       Pôvodný súbor neexistuje !";
       },
       [](TransferHarness&) { return std::string(); }},
      {"source empty", [](TransferHarness&) {}, "k119noev", "cis_ale", false, runmodel::StatusKind::Skipped,
       [](TransferHarness&) {
         // An empty source shows its count, so fewer blanks follow: 30 characters, 57 blanks and 2
         // more again make 89.
         return "  k119noev.dbf  (    0 záz.)  " + std::string(57, ' ') +
                "  ?       Pôvodný súbor je prázdny !";
       },
       [](TransferHarness&) { return std::string(); }},
      {"source damaged",
       [](TransferHarness& h) {
         // The shortened file still exists, so the case gets past the check for a missing source
         // and ends as Failed, not Skipped.
         std::filesystem::resize_file(h.layout.exportDir() / "k118cdod.dbf", 100);
       },
       "k118cdod", "cis_ale", false, runmodel::StatusKind::Failed,
       [](TransferHarness& h) {
         return "  k118cdod.dbf" + std::string(73, ' ') + "  Chyba ! Tabuľka " +
                h.layout.exportDir().string() + "/k118cdod.dbf  ";
       },
       [](TransferHarness& h) {
         // The dialog text separates its parts with carriage returns. The protocol line has two
         // blanks in their place, because a record must stay on one line.
         return "Tabuľka " + h.layout.exportDir().string() + "/k118cdod.dbf\r\r";
       }},
      {"source is a directory",
       [](TransferHarness& h) {
         // The file has to go first, as a directory cannot be created under a name that is in use.
         std::filesystem::remove(h.layout.exportDir() / "k118cdod.dbf");
         std::filesystem::create_directory(h.layout.exportDir() / "k118cdod.dbf");
       },
       // No table file: the export is incomplete, which fails the run (see the record).
       "k118cdod", "cis_ale", false, runmodel::StatusKind::Skipped,
       [](TransferHarness&) {
         return "  k118cdod.dbf" + std::string(73, ' ') + "  ?       Pôvodný súbor neexistuje !";
       },
       [](TransferHarness&) { return std::string(); }},
      {"destination missing", [](TransferHarness&) {}, "k118cale", "nie_je", false, runmodel::StatusKind::Failed,
       [](TransferHarness& h) {
         // A missing destination is shown with a count of 0. Its column has the shortened
         // .../TEST/ form, while the error text gives the full path.
         return "  k118cale.dbf  (    8 záz.)  " + fStrLengthLeft(".../TEST/nie_je", 43) +
                "  (    0 záz.)  Chyba ! Tabuľka " + h.dictDir() + "/nie_je neexistuje !";
       },
       [](TransferHarness& h) { return "Tabuľka " + h.dictDir() + "/nie_je neexistuje !"; }},
      {"copy refused",
       [](TransferHarness& h) {
         h.sql("CREATE TABLE cis_ale ( rCis Char(15), rDas Char(1), Ale Char(3) ) IN DATABASE;");
       },
       "k118cale", "cis_ale", false, runmodel::StatusKind::Failed,
       [](TransferHarness&) {
         return "  k118cale.dbf  (    8 záz.)  " + fStrLengthLeft(".../TEST/cis_ale", 43) +
                "  (    0 záz.)  Chyba ! record ";
       },
       [](TransferHarness&) { return std::string("record "); }},
      {"index to rebuild",
       [](TransferHarness& h) {
         // The table and its two index files are replaced as one set, so the mismatch between them
         // is the one stored in the fixture and not one with the layout's own files.
         const auto stale = std::filesystem::path(BRV_FIXTURES_DIR) / "STALE" / "dbf_changed";
         for (const char* f : {"k118kaev.dbf", "k118kaev.ntx", "k118kaev2.ntx"}) {
           // copy_file without options throws when the target exists, hence the removal.
           std::filesystem::remove(h.layout.exportDir() / f);
           std::filesystem::copy_file(stale / f, h.layout.exportDir() / f);
           // The copy takes over the permissions of the fixture, which may be read-only, and an
           // index that cannot be written could not be rebuilt.
           std::filesystem::permissions(h.layout.exportDir() / f, std::filesystem::perms::owner_write,
                                        std::filesystem::perm_options::add);
         }
         h.sql("CREATE TABLE kar_evi ( kCis Char(5), kNaz Char(30), MJ Char(5), KatCis Char(2) ) "
               "IN DATABASE;");
       },
       "k118kaev", "kar_evi", true, runmodel::StatusKind::Ok,
       [](TransferHarness&) {
         return "  k118kaev.dbf  (   18 záz.)  " + fStrLengthLeft(".../TEST/kar_evi", 43) +
                "  (   18 záz.)  Ok";
       },
       [](TransferHarness&) { return std::string(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new layout for each case, since several of them damage or replace files of the export
    // directory.
    ImportLayout layout;
    TransferHarness h(layout);
    c.setup(h);
    EXPECT_EQ(h.transfer.BatchMoveExecute(c.oldName, c.newName, "Com"), c.result);
    const std::string expectedLine = c.line(h);
    // Only the beginning is compared, because some lines end with the engine's own error text, as
    // after "Chyba ! record ".
    EXPECT_EQ(h.lastLine().rfind(expectedLine, 0), 0u) << h.lastLine();
    const std::string expectedMessage = c.message(h);
    const std::vector<Message> shown = h.dialogs.messages();
    if (expectedMessage.empty()) {
      EXPECT_TRUE(shown.empty());
    } else {
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0].kind, MessageKind::Error);
      EXPECT_EQ(shown[0].text.rfind(expectedMessage, 0), 0u) << shown[0].text;
      EXPECT_EQ(h.lastLine().find('\r'), std::string::npos);  // one line in the protocol
    }
    ASSERT_EQ(h.report.records.size(), 1u);
    // The record holds what the protocol shows, and its status says whether it failed.
    const runmodel::RunRecord& record = h.report.records[0];
    // The first 30 bytes are enough to recognize the message. A record with an empty message
    // passes this check, as an empty text is found in any line.
    EXPECT_NE(h.lastLine().find(runmodel::printableLine(record.status.message).substr(0, 30)),
              std::string::npos);
    EXPECT_EQ(record.status.kind, c.status);
    // Only an empty source and a copy that ran whole leave the run without a failure.
    EXPECT_EQ(record.status.countsAsFailure(),
              c.status != runmodel::StatusKind::Ok && std::string(c.name) != "source empty");
  }
}

TEST(DataModule, FailuresAreReportedWithTheirDataSet) {
  ImportLayout layout;
  DataModuleParts parts(layout);
  TfData& data = parts.data;
  platform::ui::ScriptedDialogService& dialogs = parts.dialogs;
  const std::string errors = layout.pathRoot() + "_errors.txt";
  const std::string yearPath = data.PathWin + "12345678/ROK-2018/bvicorok.add";

  struct Case {
    const char* name;
    std::function<bool()> call;
    std::string message;                // the message box starts with it
    std::vector<std::string> reportHas;  // lines the report holds
  };
  // The order matters: "triggers on" relies on the ConnectPath that "triggers off" sets on ConRok.
  // No year dictionary is created at that path, so both calls fail.
  const std::vector<Case> cases = {
      {"earliest period", [&] { return !data.fObdFirst().empty(); },
       "POZOR ! Chyba pri zisťovaní úvodného obdobia !\r\r",
       {"Query.AdsConnectionPath : ", "Query.SQL :",
        "SELECT TOP 1 Obd FROM cis_obd ORDER BY Obd ASC"}},
      {"triggers off",
       [&] {
         data.ConRok.ConnectPath = yearPath;
         return data.fDatabaseRokTrigger(false);
       },
       "POZOR ! Chyba pri vypínaní triggerov v databáze\r" + data.PathWin +
           "12345678/ROK-2018 !\r\r",
       {"Query.AdsConnectionPath : " + yearPath, "  if :Trigger=True then  "}},
      {"triggers on", [&] { return data.fDatabaseRokTrigger(true); },
       "POZOR ! Chyba pri zapínaní triggerov v databáze\r", {}},
      {"organization without the common dictionary",
       [&] { return data.fCreateDatabaseIco("12345678"); },
       "POZOR ! Chyba pri vytváraní databázy\r" + data.PathWin + "12345678/bvico.add !\r\r",
       {"Query.AdsConnectionPath : ", "BEGIN TRANSACTION; ", "TRY  ", "END;  "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs.clear();
    // The report file is removed before each call, so the lines checked below can only come from
    // that call.
    std::filesystem::remove(errors);
    EXPECT_FALSE(c.call());
    const std::vector<Message> shown = dialogs.messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, MessageKind::Error);
    EXPECT_EQ(shown[0].text.rfind(c.message, 0), 0u) << shown[0].text;
    const std::vector<std::string> lines = splitLines(readFile(errors));
    // Ten lines of fixed head and at least one line about the data set; the check also protects
    // the indexing that follows.
    ASSERT_GE(lines.size(), 11u);
    EXPECT_EQ(lines[0], "Verzia programu: v1.0.0.2 zo dňa 23.07.2018");
    // The time comes from the clock, so only its form can be checked: day, month, year, then the
    // time down to milliseconds.
    EXPECT_THAT(lines[2], ::testing::MatchesRegex("Dátum chyby    : [0-9]{2}\\.[0-9]{2}\\.[0-9]{4} "
                                                  "[0-9]{2}:[0-9]{2}:[0-9]{2}:[0-9]{3}"));
    EXPECT_EQ(lines[4], "Chybová správa : ");
    EXPECT_EQ(lines[7], "Error message : ");
    for (const std::string& want : c.reportHas)
      EXPECT_NE(std::find(lines.begin(), lines.end(), want), lines.end()) << want;
    // No password in the clear, ever.
    EXPECT_THAT(readFile(errors), Not(HasSubstr("9062")));
  }
}

TEST(DataModule, YearDictionaryNeedsAnEarliestPeriodAndSaysNothingWithout) {
  ImportLayout layout;
  DataModuleParts parts(layout);
  TfData& data = parts.data;
  platform::ui::ScriptedDialogService& dialogs = parts.dialogs;
  // The order is needed: creating the organization dictionary fails without the common one, and
  // the year's dictionary is tried only once both are connected.
  ASSERT_TRUE(data.fCreateDatabaseCom());
  scripts::connectAdministrator(data.ConCom, data.commonFile());
  ASSERT_TRUE(data.fCreateDatabaseIco("12345678"));
  scripts::connectAdministrator(data.ConIco, data.organizationFile("12345678"));
  EXPECT_FALSE(data.fCreateDatabaseRok("12345678", "2018"));  // cis_obd is empty
  // Here the query for the earliest period runs and finds no row, which is not reported. The test
  // above covers the query that fails, and that one opens a dialog.
  EXPECT_TRUE(dialogs.messages().empty());
  EXPECT_FALSE(std::filesystem::exists(data.yearFile("12345678", "2018")));
}

TEST(DataModule, ACreatedDictionaryKeepsTheLoginThatRanItsScript) {
  ImportLayout layout;
  DataModuleParts parts(layout);
  TfData& data = parts.data;
  ASSERT_TRUE(data.fCreateDatabaseCom());
  ASSERT_TRUE(data.ConCom.IsConnected());
  // Compares the files and not the spelling of the paths, which may differ for the same
  // dictionary.
  EXPECT_TRUE(std::filesystem::equivalent(data.ConCom.GetConnectionPath(), data.commonFile()));
  const engine::Connection* login = data.ConCom.Handle();
  TfData::connectOnce(data.ConCom, data.commonFile());
  // An unchanged handle shows that connectOnce kept the login that was already open on this file
  // instead of making a new one.
  EXPECT_EQ(data.ConCom.Handle(), login);

  // A dictionary whose script failed is not left connected for the run to copy into: the
  // organization's link to the common dictionary is refused once its password has changed.
  data.ConCom.Execute("EXECUTE PROCEDURE sp_ModifyDatabase( 'ADMIN_PASSWORD', 'other' );");
  EXPECT_FALSE(data.fCreateDatabaseIco("12345678"));
  EXPECT_FALSE(data.ConIco.IsConnected());
  ASSERT_EQ(parts.dialogs.messages().size(), 1u);
  // The message speaks of altering the database (úprave), not of creating it (vytváraní) as when
  // the common dictionary is absent, so it shows which step was refused.
  EXPECT_EQ(parts.dialogs.messages()[0].text.rfind("POZOR ! Chyba pri úprave databázy\r", 0), 0u);
}

TEST(ErrorReport, DataSetBlocks) {
  const ErrorReporter reporter("/x/BRVN2018/", "1.0.0.2", "23.07.2018");
  // Cuts off the ten head lines, which are checked separately at the end. The text "txt\rmore"
  // must take up a single line for this to work; if it were split at the carriage return, the
  // block would start one line too early.
  auto block = [&](DataSetRef d) {
    const std::vector<std::string> lines = reporter.reportLines("txt\rmore", "msg", d, "now");
    return std::vector<std::string>(lines.begin() + 10, lines.end());
  };
  EXPECT_EQ(block(std::monostate{}), std::vector<std::string>{"DataSet.SQL : NIL "});
  TAdsTable free;
  free.DatabaseName = "/dos";
  free.TableName = "k118cale.dbf";
  EXPECT_EQ(block(&free), (std::vector<std::string>{"Table.DatabaseName      : /dos", " ",
                                                    "Table.TableName : k118cale.dbf"}));
  TAdsConnection c;
  // The connection is never opened, so the reported path must come from ConnectPath. A report has
  // to work for a dictionary that could not be connected.
  c.ConnectPath = "/data/BRVN-D10/COMMON/bvcom.add";
  TAdsTable bound(&c);
  bound.TableName = "cis_ale";
  EXPECT_EQ(block(&bound),
            (std::vector<std::string>{"Table.AdsConnectionPath : /data/BRVN-D10/COMMON/bvcom.add",
                                      " ", "Table.TableName : cis_ale"}));
  TAdsQuery q;
  q.DatabaseName = "/data";
  // The line break in the SQL text splits it into separate report lines, so a long script stays
  // readable in the report.
  q.SQL.SetText("SELECT 1\nFROM x");
  EXPECT_EQ(block(&q), (std::vector<std::string>{"Query.DatabaseName      : /data", " ",
                                                 "Query.SQL :", "SELECT 1", "FROM x"}));
  // The time is passed in as text, which lets the whole head be compared exactly. Its blank lines
  // hold one space each, and code that finds lines by position counts them too.
  const std::vector<std::string> head = reporter.reportLines("txt", "msg", std::monostate{}, "now");
  EXPECT_EQ(std::vector<std::string>(head.begin(), head.begin() + 10),
            (std::vector<std::string>{"Verzia programu: v1.0.0.2 zo dňa 23.07.2018", " ",
                                      "Dátum chyby    : now", " ", "Chybová správa : ", "txt", " ",
                                      "Error message : ", "msg", " "}));
}

}  // namespace
}  // namespace brvimp
