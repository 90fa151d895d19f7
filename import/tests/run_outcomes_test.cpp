// What a run reports when a step fails: every failure is an outcome of the run, and the exit
// status comes from the outcomes, never from the protocol's text.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "engine/components/ads_query.h"
#include "engine/components/ads_table.h"
#include "import/import_run.h"
#include "import/tests/catalogue_edit.h"
#include "import/tests/import_parts.h"
#include "scripts/dictionary_creation.h"
#include "shared/run/run_outcomes.h"

namespace brvimp {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using platform::ui::MessageAnswer;
using namespace test_support;
namespace fs = std::filesystem;

// A data module whose trigger switch fails as an I/O error on the year dictionary would.
class TriggerFailingData : public TfData {
 public:
  using TfData::TfData;
  bool fDatabaseRokTrigger(bool Trigger) override {
    if (Trigger ? failOn : failOff) return false;
    return TfData::fDatabaseRokTrigger(Trigger);
  }
  bool failOff = false;
  bool failOn = false;
};

struct Attempt : RunHarness<TerminalView, TriggerFailingData> {
  using RunHarness::RunHarness;
  int go() {
    dialogs.queueAnswer(MessageAnswer::Yes);
    run();
    return exitStatus;
  }
  // The first protocol line that begins with `start`, "" when none.
  std::string line(const std::string& start) const {
    for (const std::string& l : protocol.lines())
      if (l.rfind(start, 0) == 0) return l;
    return {};
  }
};

// Keeps only catalogue row `row` (1-based) and lets `edit` change it.
void keepRow(const ImportLayout& layout, int row, const std::function<void(TAdsTable&)>& edit = {}) {
  editCatalogue(layout, {row}, [&](TAdsTable& t) {
    if (!edit) return;
    t.Edit();
    edit(t);
    t.Post();
  });
}

long long rowsOf(const fs::path& dictionary, const std::string& table) {
  TAdsConnection c;
  scripts::connectAdministrator(c, dictionary);
  TAdsQuery q(&c);
  q.SQL.SetText("SELECT COUNT(*) AS n FROM " + table);
  q.Open();
  return q.FieldByName("n").AsInteger();
}

const std::string kYear = "12345678/ROK-2018/bvicorok.add";

TEST(RunOutcomes, ACleanRunExitsZeroWhateverTheCatalogueNameSays) {
  ImportLayout layout;
  // A name that reads like an error, splits a line and would clear a terminal.
  keepRow(layout, 1, [](TAdsTable& t) {
    t.FieldByName("Naz").SetAsString(" Chyba Počet chýb\r\n\x1b[2J");
  });
  Attempt r(layout);
  EXPECT_EQ(r.go(), runmodel::kExitOk) << ::testing::PrintToString(r.failures);
  const std::string heading = r.line("ORGANIZÁCIA 12345678");
  ASSERT_FALSE(heading.empty());
  EXPECT_EQ(heading.find_first_of("\r\n\x1b"), std::string::npos);
  EXPECT_EQ(r.protocol.shownLines().at(3).style, LineStyle::Bold);
  EXPECT_THAT(heading, ::testing::EndsWith("Ok"));
  EXPECT_THAT(r.out.str(), Not(HasSubstr("\x1b")));
}

TEST(RunOutcomes, EachFailureOfAStepMakesTheRunFail) {
  struct Case {
    const char* name;
    std::function<void(ImportLayout&, Attempt&)> setup;
    const char* line;   // the start of the line that shows the failure
    const char* shows;  // what that line ends with or holds
  };
  const std::vector<Case> cases = {
      {"a DOS table missing, its dependants skipped with lines",
       [](ImportLayout& l, Attempt&) { fs::remove(l.exportDir() / "k118kaev.dbf"); },
       "  k118kapo.dbf", "?       Neprenesené, tabuľka kar_evi nebola prenesená !"},
      {"a file that is not a dictionary at the year's place",
       [](ImportLayout& l, Attempt&) {
         fs::create_directories(l.pathWin() / "12345678/ROK-2018");
         std::ofstream(l.pathWin() / kYear) << "not a dictionary";
       },
       "  ROK 2018 :", "Chyba"},
      {"an organization dictionary left by an earlier run",
       [](ImportLayout& l, Attempt&) {
         fs::create_directories(l.pathWin() / "12345678");
         std::ofstream(l.pathWin() / "12345678/bvico.add") << "half made";
       },
       "ORGANIZÁCIA 12345678", "Chyba"},
      {"triggers cannot be switched off: no copies",
       [](ImportLayout&, Attempt& r) { r.data.failOff = true; }, "  k118kaes.dbf",
       "?       Neprenesené, triggery roku nie sú vypnuté !"},
      {"triggers cannot be switched on again",
       [](ImportLayout&, Attempt& r) { r.data.failOn = true; }, "  Triggery roku 2018",
       "sa nepodarilo zapnúť !"},
      {"a year that is not a number",
       [](ImportLayout& l, Attempt&) {
         keepRow(l, 1, [](TAdsTable& t) { t.FieldByName("Rok").SetAsString("20x8"); });
       },
       "  Chybná hodnota", "Rok '20x8' organizácie 12345678 nie je rok od 0 do 9999 !"},
      {"the log cannot be written",
       [](ImportLayout&, Attempt& r) { fs::create_directories(r.protocol.logFile()); }, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImportLayout layout;
    keepRow(layout, 1);
    Attempt r(layout);
    c.setup(layout, r);
    EXPECT_EQ(r.go(), runmodel::kExitFailed);
    EXPECT_FALSE(r.failures.empty());
    if (*c.line) {
      const std::string line = r.line(c.line);
      EXPECT_THAT(line, HasSubstr(c.shows)) << r.out.str();
      const auto shown = std::find_if(r.protocol.shownLines().begin(),
                                      r.protocol.shownLines().end(),
                                      [&](const ProtocolLine& l) { return l.text == line; });
      ASSERT_NE(shown, r.protocol.shownLines().end());
      EXPECT_EQ(shown->style, LineStyle::BoldRed);
    }
  }
}

TEST(RunOutcomes, TriggersThatStayOnDuringTheCopiesWouldBookTwice) {
  ImportLayout layout;
  keepRow(layout, 1);
  Attempt r(layout);
  r.data.failOff = true;
  EXPECT_EQ(r.go(), runmodel::kExitFailed);
  // Not one movement was copied with the stock triggers on.
  for (const char* table : {"kar_evs", "kar_poh", "pri_poh", "vyd_poh"})
    EXPECT_EQ(rowsOf(layout.pathWin() / kYear, table), 0) << table;
  EXPECT_EQ(r.line("  ROK 2018 :").substr(r.line("  ROK 2018 :").size() - 5), "Chyba");
}

TEST(RunOutcomes, TwoOrganizationsNeverShareOneDictionary) {
  ImportLayout layout;
  Attempt r(layout);
  // The third row (87654321) claims the first one's Ico under its own sequence code.
  TAdsTable t;
  openCatalogue(t, layout);
  t.Last();
  t.Edit();
  t.FieldByName("Ico").SetAsString("12345678");
  t.Post();
  t.Close();
  EXPECT_EQ(r.go(), runmodel::kExitFailed);
  EXPECT_THAT(r.line("  Chybná hodnota"), HasSubstr("Ico 12345678 má v číselníku dve organizácie"));
  // The refused row's periods did not reach the first organization's dictionary.
  EXPECT_FALSE(fs::exists(layout.pathWin() / "87654321"));
}

}  // namespace
}  // namespace brvimp
