// The run over the dictionaries of a data tree, without windows: table outcomes, counters,
// the progress arithmetic and the errors that do not stop the run.
#include <gtest/gtest.h>

#include <sys/file.h>

#include <algorithm>

#include "engine/base/error.h"
#include "engine/components/ads_connection.h"
#include "engine/components/ads_query.h"
#include "engine/components/ads_table.h"
#include "platform/tests/support/file_lock_holder.h"
#include "platform/ui/dialogs.h"
#include "reindex/helpers.h"
#include "reindex/program.h"
#include "reindex/reindex_run.h"
#include "reindex/tests/reindex_tree.h"
#include "scripts/tests/support/dictionary_tree.h"
#include "shared/run/log_file.h"
#include "shared/run/text_columns.h"

namespace reindex {
namespace {

namespace fs = std::filesystem;
using testing::kIco1;
using testing::kIco2;
using testing::ReindexTree;

// Takes the place of the window: it keeps the protocol and the last gauge values for the tests to
// read. maximum starts at -1 to show that the run has not set it yet. The protocol is held by
// pointer so that a test can put a fresh one in before another run.
class RecordingView : public RunView {
 public:
  std::unique_ptr<ReindexProtocol> protocol = std::make_unique<ReindexProtocol>();
  int maximum = -1;
  int position = 0;
  bool closed = false;
  void DoLabel(const std::string&, int) override {}
  void SetGaugeMaximum(int m) override { maximum = m; }
  void DoGauge(int p) override { position = p; }
  // The index returned here is what the run later hands to UpdateRecord to change the same line,
  // so it has to be the protocol's own.
  std::size_t AddRecord(const runmodel::RunRecord& record) override {
    return protocol->add(record);
  }
  void UpdateRecord(std::size_t index, const runmodel::RunRecord& record) override {
    protocol->update(index, record);
  }
  // Goes through the real dialog function, so the message ends up in the fixture's scripted
  // service, where the tests count and compare it.
  void ErrorMessage(const std::string& text) override {
    platform::ui::showMessage(platform::ui::MessageKind::Error, text);
  }
  void DoEditUkoncit2() override { closed = true; }
};

// The lines of the protocol that contain `text`.
std::vector<std::string> linesWith(const std::vector<std::string>& lines, const std::string& text) {
  std::vector<std::string> out;
  for (const auto& l : lines)
    if (l.find(text) != std::string::npos) out.push_back(l);
  return out;
}

// Runs the reindexing over a fresh tree. The order of the members matters: scoped refers to
// dialogs and is destroyed before it.
class RunTest : public ::testing::Test {
 protected:
  ReindexTree tree;
  platform::ui::ScriptedDialogService dialogs;
  platform::ui::ScopedDialogService scoped{dialogs};
  RecordingView view;

  std::unique_ptr<RunState> lastRun;

  // Lists the tree as Start does and runs, with a run state of its own.
  RunState& run(bool complete) {
    // The state is kept in the fixture so that the returned reference stays valid after the run,
    // until the next call replaces it.
    lastRun = std::make_unique<RunState>();
    RunState& state = *lastRun;
    std::vector<std::string> ico, rok;
    // The same listing the program makes on Start. Nothing holds the common dictionary here, so
    // the empty wait function does no harm.
    EXPECT_EQ(StartCheck::Go, startChecks(tree.datVer().string(), ico, rok, [](int) {}));
    std::sort(ico.begin(), ico.end());  // the tests expect organization order
    state.xDatVer = tree.datVer().string();
    state.xComplet = complete;
    // The run writes to the protocol that the view holds at this moment, so a test that exchanges
    // it must do so before calling run.
    state.xListBox = view.protocol.get();
    state.xListIco = ico;
    state.xListRok = rok;
    // Set by the caller, as the run itself only clears it at its end. Execute is called directly,
    // so the run is finished when it returns and the checks below need no waiting.
    state.xRunning = true;
    TfData data;
    ReindexRun(data, state, view).Execute();
    EXPECT_FALSE(state.xRunning);
    EXPECT_TRUE(view.closed);
    return state;
  }

  std::vector<std::string> lines() const { return view.protocol->lines(); }
};

// Three tables in each of two organization dictionaries and twenty in each of three year
// dictionaries: 6 + 60 = 66, the number in the outcome message of a complete run.
constexpr int kTables = 3 * 2 + 20 * 3;

TEST_F(RunTest, WithoutCompleteReindexEveryTableIsLeftAsItIs) {
  RunState& state = run(false);
  EXPECT_EQ(0, state.xNeuspesne);
  EXPECT_EQ(0, state.xRei);
  // The space after ".adt" picks the table lines, in which the name is followed by padding.
  const auto tables = linesWith(lines(), ".adt ");
  ASSERT_EQ(static_cast<std::size_t>(kTables), tables.size());
  for (const auto& line : tables) {
    // The first 26 characters are taken from the line itself, so this compares the status column,
    // 35 wide, and the result after it. The table names are not checked here.
    EXPECT_EQ(runmodel::alignLeft(line.substr(0, 26), 26) + runmodel::alignLeft("Bez zmeny", 35) + "   Ok",
              line);
  }
  EXPECT_EQ(view.maximum, view.position);
  EXPECT_TRUE(dialogs.messages().empty());
  EXPECT_EQ(lines(), tree.log());  // the log is rewritten with every line

  showOutcome(state.xNeuspesne, false, state.xRei, state.xOpr, true);
  ASSERT_EQ(1u, dialogs.messages().size());
  EXPECT_EQ("Reindexácia dokončená - ÚSPEŠNE !\r\rBez vykonaných zmien !",
            dialogs.messages().back().text);
}

TEST_F(RunTest, CompleteReindexRebuildsEveryTable) {
  RunState& state = run(true);
  EXPECT_EQ(0, state.xNeuspesne);
  EXPECT_EQ(kTables, state.xRei);
  // A rebuild that the complete mode asked for is not a repair; xOpr counts tables whose indexes
  // could not be used as they were.
  EXPECT_EQ(0, state.xOpr);
  for (const auto& line : linesWith(lines(), ".adt "))
    EXPECT_NE(std::string::npos, line.find("Reindexovaný                          Ok")) << line;
  showOutcome(0, true, state.xRei, state.xOpr, true);
  EXPECT_EQ("Kompletná reindexácia dokončená - ÚSPEŠNE !\r\rReindexované súbory: 66 (z toho "
            "opravy: 0)",
            dialogs.messages().back().text);
}

// The repair does not depend on the mode. Both passes use the same tree, so the stamp is spoiled
// again in the second one, after the first run has mended it.
TEST_F(RunTest, IndexesOfAnotherCollatorVersionAreRepairedInEitherMode) {
  for (bool complete : {false, true}) {
    SCOPED_TRACE(complete ? "complete" : "not complete");
    // A fresh protocol per pass, or the lines of the first run would be counted again in the
    // second.
    view.protocol = std::make_unique<ReindexProtocol>();
    const fs::path year = tree.year(kIco1, "2019");
    ReindexTree::stampOtherCollatorVersion(year, "kar_evi");

    // SQL refuses the table as the table component does, until it is reindexed.
    TAdsConnection c;
    c.ConnectPath = (year / "bvicorok.add").string();
    c.Password = scripts::testing::kAdminPassword;
    c.Connect();
    TAdsQuery q(&c);
    q.SQL.SetText("SELECT count(*) FROM kar_evi;");
    try {
      q.Open();
      ADD_FAILURE() << "a table with indexes of another collator version was read";
    } catch (const EADSDatabaseError& e) {
      EXPECT_EQ(engine::code::IndexCollationMismatch, e.ACEErrorCode());
    }
    // Query and connection are closed before the run, so that the test leaves no handle of its own
    // on the table while it is reindexed. Both are used again afterwards.
    q.Close();
    c.Disconnect();

    RunState& state = run(complete);
    EXPECT_EQ(0, state.xNeuspesne);
    EXPECT_EQ(1, state.xOpr);
    // xRei includes the repaired table: 1 when nothing else is rebuilt, 66 in a complete run. xOpr
    // is 1 both times.
    EXPECT_EQ(complete ? kTables : 1, state.xRei);
    const auto repaired = linesWith(lines(), "Reindexovaný - oprava indexov");
    ASSERT_EQ(1u, repaired.size());
    EXPECT_EQ(runmodel::alignLeft("  kar_evi.adt ", 26) + runmodel::alignLeft("Reindexovaný - oprava indexov", 35) +
                  "   Ok",
              repaired[0]);
    // It sits in the block of the year 2019 of the first organization.
    const auto all = lines();
    const auto at = std::find(all.begin(), all.end(), repaired[0]);
    // Searches backwards from the repaired line to the nearest year heading. A reverse iterator
    // made from at starts at the element before it, and the two leading spaces keep organization
    // headings from matching.
    const auto block = std::find_if(std::make_reverse_iterator(at), all.rend(), [](auto& l) {
      return l.rfind("  Databáza ", 0) == 0;
    });
    ASSERT_NE(all.rend(), block);
    EXPECT_EQ("  Databáza ROK-2019", *block);

    c.Connect();
    TAdsTable t(&c);
    t.TableName = "kar_evi";
    EXPECT_NO_THROW(t.Open());  // no 5175 any more
    // The 16 stock cards copied from the DOS export are still there, so the repair rebuilt the
    // indexes without losing rows. The query below confirms the same count through SQL.
    EXPECT_EQ(16, t.RecordCount());
    t.Close();
    q.Open();
    EXPECT_EQ(16, q.Fields(0).AsInteger());
    q.Close();
    c.Disconnect();
  }
}

// One failed table adds one error and one message, and the run continues with the next table of
// the same dictionary.
TEST_F(RunTest, MissingIndexFileFailsItsTableAndTheRunGoesOn) {
  const fs::path organization = tree.organization(kIco1);
  fs::remove(organization / "cis_obd.adi");
  RunState& state = run(false);
  EXPECT_EQ(1, state.xNeuspesne);
  // The message names the missing .adi file, although the protocol line belongs to the .adt. The
  // space at the end is part of the text.
  const std::string text = "Tabuľka " + organization.string() + "/cis_obd.adi neexistuje ! ";
  const auto failed = linesWith(lines(), "NEPREVEDENÁ");
  ASSERT_EQ(1u, failed.size());
  EXPECT_EQ(runmodel::alignLeft("  cis_obd.adt ", 26) + runmodel::alignLeft("NEPREVEDENÁ", 35) + "Chyba " + text,
            failed[0]);
  const auto all = lines();
  const auto at = std::find(all.begin(), all.end(), failed[0]);
  // Makes sure there is a following line before it is read. That line is cis_vyz, handled normally
  // after the failure.
  ASSERT_NE(all.end(), at + 1);
  EXPECT_EQ(runmodel::alignLeft("  cis_vyz.adt ", 26) + runmodel::alignLeft("Bez zmeny", 35) + "   Ok", *(at + 1));
  ASSERT_EQ(1u, dialogs.messages().size());
  EXPECT_EQ("POZOR !\r" + text, dialogs.messages()[0].text);
  EXPECT_EQ(platform::ui::MessageKind::Error, dialogs.messages()[0].kind);
  // The run reports the failure: the footer and the outcome dialog.
  ReindexProtocol footer;
  // The footer is written to a protocol of its own, so its second line can be addressed by index.
  // With one error it says NEÚSPEŠNE and gives the count, and the marker brvn-ver.inf must not
  // appear.
  StartKoniec(footer, state.xNeuspesne, false, tree.dat().string());
  EXPECT_EQ(runmodel::alignLeft("REINDEXÁCIA DOKONČENÁ - NEÚSPEŠNE", 48) + "Počet chýb: 1",
            footer.lines()[1]);
  EXPECT_FALSE(fs::exists(tree.dat() / "brvn-ver.inf"));
}

// A missing organization dictionary counts as one error, however many years lie below it: they are
// left out, not reported one by one.
TEST_F(RunTest, MissingOrganizationDictionarySkipsItsYears) {
  const fs::path dictionary = tree.organization(kIco2) / "bvico.add";
  fs::remove(dictionary);
  RunState& state = run(false);
  EXPECT_EQ(1, state.xNeuspesne);
  const std::string text = "Databáza " + dictionary.string() + " neexistuje !";
  EXPECT_EQ(1u, linesWith(lines(), "Databáza 87654321 Materská škola").size());
  // The error stands on the heading line itself: the heading padded to 48 characters, 13 blanks,
  // then the text.
  EXPECT_EQ(runmodel::alignLeft("Databáza 87654321 Materská škola", 48) + runmodel::alignLeft("", 13) + "Chyba " +
                text,
            linesWith(lines(), "87654321")[0]);
  ASSERT_EQ(1u, dialogs.messages().size());
  EXPECT_EQ("POZOR !\r" + text, dialogs.messages()[0].text);
  // Its year 2018 (22 steps) and its own 5 steps are never done.
  EXPECT_EQ(5 * 2 + 22 * 3, view.maximum);
  EXPECT_EQ(view.maximum - 5 - 22, view.position);
}

TEST_F(RunTest, TableHeldOpenByAnotherProcessFailsWithTheEngineError) {
  const fs::path adt = tree.year(kIco2, "2018") / "kar_evs.adt";
  // The lock is held by a separate process, as it would be when another program has the table
  // open. The other 65 tables are still rebuilt.
  platform::testing::ForkedHolder holder = platform::testing::holdFileLock(adt, LOCK_SH | LOCK_NB);
  ASSERT_TRUE(holder.holding());
  RunState& state = run(true);
  EXPECT_EQ(1, state.xNeuspesne);
  EXPECT_EQ(kTables - 1, state.xRei);
  const auto failed = linesWith(lines(), "NEPREVEDENÁ");
  ASSERT_EQ(1u, failed.size());
  const std::string text = "Chyba č.7221 pri otváraní tabuľky " +
                           (tree.year(kIco2, "2018") / "kar_evs").string() + " !!";
  // A find result of 0 means that the line begins with this text; what the engine adds after it is
  // not compared. The protocol line has a space where the dialog has two line breaks.
  EXPECT_EQ(0u, failed[0].find(runmodel::alignLeft("  kar_evs.adt ", 26) + runmodel::alignLeft("NEPREVEDENÁ", 35) +
                               "Chyba " + text + " "))
      << failed[0];
  ASSERT_EQ(1u, dialogs.messages().size());
  EXPECT_EQ(0u, dialogs.messages()[0].text.find("POZOR !\r" + text + "\r\r"));
}

TEST_F(RunTest, EachOrganizationListsOnlyItsOwnYears) {
  run(false);
  // Year headings contain the same word as organization headings, so this collects both kinds in
  // the order of the protocol: two organizations and three years make five.
  std::vector<std::string> headings;
  for (const auto& line : lines())
    if (line.find("Databáza ") != std::string::npos) headings.push_back(line);
  std::vector<std::string> years1 = {"  Databáza ROK-2018", "  Databáza ROK-2019"};
  ASSERT_EQ(5u, headings.size());
  EXPECT_EQ("Databáza 12345678 Školská jedáleň", headings[0]);
  std::vector<std::string> first(headings.begin() + 1, headings.begin() + 3);
  // Sorted because run orders the organizations but leaves the years as they were listed, so 2019
  // may come before 2018.
  std::sort(first.begin(), first.end());
  EXPECT_EQ(years1, first);
  EXPECT_EQ("Databáza 87654321 Materská škola", headings[3]);
  EXPECT_EQ("  Databáza ROK-2018", headings[4]);
  // Every dictionary line is followed by its tables, three or twenty.
  const auto all = lines();
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i].rfind("Databáza ", 0) == 0) {
      // Fourteen characters hold the indent, the table name, ".adt" and one space. The first table
      // shows which kind of list follows: com_use for an organization, cis_poh for a year.
      EXPECT_EQ("  com_use.adt ", all[i + 1].substr(0, 14));
    }
    if (all[i].rfind("  Databáza ", 0) == 0) {
      EXPECT_EQ("  cis_poh.adt ", all[i + 1].substr(0, 14));
    }
  }
}

}  // namespace
}  // namespace reindex
