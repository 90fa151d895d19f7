// The run object on a terminal view, its messages through the scripted dialog service.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "engine/components/ads_query.h"
#include "engine/components/ads_table.h"
#include "import/import_run.h"
#include "import/tests/catalogue_edit.h"
#include "import/tests/import_parts.h"
#include "platform/ui/dialogs.h"
#include "scripts/dictionary_creation.h"

namespace brvimp {
namespace {

using ::testing::HasSubstr;
using platform::ui::Message;
using platform::ui::MessageAnswer;
using platform::ui::MessageKind;
using namespace test_support;

// A terminal view that can fail on a chosen gauge step, as a window's repaint could.
class TestView : public TerminalView {
 public:
  using TerminalView::TerminalView;
  // Steps are counted from 1 over the whole run, and the throw comes before the base call, so the
  // failing step does not move the gauge. The test is for equality, so only one step fails: with
  // failAtStep = 1 the second call makes steps 2 and the rest of the run goes on undisturbed.
  void ProgressBarPlus(int i) override {
    if (++steps == failAtStep) throw std::logic_error("the view failed");
    TerminalView::ProgressBarPlus(i);
  }
  // An unset optional falls through to the real view, while a set but empty string is returned as
  // it is. That difference lets a test act out a directory that was not given.
  std::string dirImportText() const override {
    return dirImport ? *dirImport : TerminalView::dirImportText();
  }
  std::string dirExportText() const override {
    return dirExport ? *dirExport : TerminalView::dirExportText();
  }
  int steps = 0;
  // No step matches -1, because steps starts at 0 and is incremented before it is compared.
  int failAtStep = -1;
  std::optional<std::string> dirImport;
  std::optional<std::string> dirExport;
};

// Fixing the view type makes this a plain struct, so the inherited members can be named without
// the `this->` that the templates need.
struct Harness : RunHarness<TestView> {
  using RunHarness::RunHarness;
  std::vector<Message> messages() const { return dialogs.messages(); }
};

// Gives "count/enabled" from the dictionary's own trigger table, read over a separate
// administrator connection. "9/9" means that nine triggers exist and all are on; one left off
// would give "9/8".
std::string enabledTriggers(const std::filesystem::path& yearDictionary) {
  TAdsConnection c;
  scripts::connectAdministrator(c, yearDictionary);
  TAdsQuery q(&c);
  q.SQL.SetText("SELECT COUNT(*) AS n, SUM(enabled) AS on_ FROM _dd_triggers");
  q.Open();
  return q.FieldByName("n").AsString() + "/" + q.FieldByName("on_").AsString();
}

const std::string kCannotRun = "POZOR ! Import údajov nie je možné previesť !\r\r";

TEST(ImportRunMessages, EachOutcomeAndPreconditionSaysWhatHappened) {
  struct Case {
    const char* name;
    std::function<void(ImportLayout&, Harness&)> setup;
    bool answerYes;
    int outcome;
    // The list is complete and in the order shown. A case without the Confirmation entry therefore
    // also states that the run stopped before asking.
    std::vector<std::pair<MessageKind, std::string>> messages;  // kind, text it starts with
    // Not looked at when the outcome is kNotStarted, since such a run must leave no log at all.
    const char* protocolLine;  // a line the protocol must hold, or nullptr
  };
  const std::vector<Case> cases = {
      {"no DOS directory",
       [](ImportLayout&, Harness& h) { h.view.dirImport = ""; },
       true, kNotStarted,
       {{MessageKind::Error, kCannotRun + "Vstupný adresár DOS nie je zadaný ! Pravdepodobne "
                                          "nie je inštalovaná verzia Kontaro(Dos) v7.40 !"}},
       nullptr},
      {"no WIN directory",
       [](ImportLayout&, Harness& h) { h.view.dirExport = ""; },
       true, kNotStarted, {{MessageKind::Error, kCannotRun + "Výstupný adresár WIN nie je zadaný !"}},
       nullptr},
      {"common dictionary exists",
       [](ImportLayout& l, Harness&) {
         // One byte is no valid dictionary, but the file only has to exist: the run refuses before
         // it asks, and the queued Yes stays unused.
         std::filesystem::create_directories(l.pathWin() / "COMMON");
         std::ofstream(l.pathWin() / "COMMON" / "bvcom.add") << "x";
       },
       true, kNotStarted,
       {{MessageKind::Warning, kCannotRun + "Výstupný adresár WIN nie je prázdny !"}}, nullptr},
      {"answered No", [](ImportLayout&, Harness&) {}, false, kNotStarted,
       {{MessageKind::Confirmation, "Spustiť import údajov ?"}}, nullptr},
      {"catalogue missing",
       [](ImportLayout& l, Harness&) { std::filesystem::remove(l.exportDir() / "k___corg.dbf"); },
       true, kCatalogueMissing,
       {{MessageKind::Confirmation, "Spustiť import údajov ?"},
        {MessageKind::Warning, kCannotRun + "Pravdepodobne v programe VSQ-Merkato/Sklad-Export(Dos) "
                                            "nebol prevedený Export údajov !"}},
       "Pôvodný číselník organizácií neexistuje ! Pravdepodobne EXPORT nebol prevedený !"},
      {"catalogue unreadable",
       [](ImportLayout& l, Harness&) {
         // Twenty bytes are less than the 32-byte DBF header, so the catalogue is still found but
         // cannot be opened. This separates the case from the missing file above.
         std::filesystem::resize_file(l.exportDir() / "k___corg.dbf", 20);
       },
       true, kCatalogueNotOpened,
       {{MessageKind::Confirmation, "Spustiť import údajov ?"},
        {MessageKind::Error, "Tabuľka " + std::string() },
        {MessageKind::Error, kCannotRun + "Pôvodný číselník organizácií sa nepodarilo otvoriť !"}},
       "Pôvodný číselník organizácií sa nepodarilo otvoriť !"},
      {"catalogue empty",
       [](ImportLayout& l, Harness&) { editCatalogue(l, {}); }, true, kCatalogueEmpty,
       {{MessageKind::Confirmation, "Spustiť import údajov ?"},
        {MessageKind::Error, kCannotRun + "Pôvodný číselník organizácií je prázdny !"}},
       "Pôvodný číselník organizácií je prázdny !"},
      {"common dictionary cannot be created",
       [](ImportLayout& l, Harness&) { std::ofstream(l.pathWin()) << "a file in the way"; },
       true, kCommonNotCreated,
       {{MessageKind::Confirmation, "Spustiť import údajov ?"},
        {MessageKind::Error, "POZOR ! Chyba pri vytváraní databázy\r"},
        {MessageKind::Error, kCannotRun + "Spoločnú databázu nebolo možné vytvoriť !"}},
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImportLayout layout;
    Harness h(layout);
    // Runs after the harness is built and before the run, because a setup may change the files on
    // disk, the view's directory texts or both.
    c.setup(layout, h);
    // The No case queues nothing and so rests on the scripted service not answering Yes from an
    // empty queue.
    if (c.answerYes) h.dialogs.queueAnswer(MessageAnswer::Yes);
    EXPECT_EQ(h.run(), c.outcome);
    const std::vector<Message> shown = h.messages();
    // Must be an ASSERT: the loop indexes c.messages by the position in shown, and a surplus
    // message would read past its end.
    ASSERT_EQ(shown.size(), c.messages.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
      EXPECT_EQ(shown[i].kind, c.messages[i].first) << shown[i].text;
      // rfind with position 0 can match only at the start, so this is a prefix test. The expected
      // texts can leave out a tail such as the engine's own error text.
      EXPECT_EQ(shown[i].text.rfind(c.messages[i].second, 0), 0u) << shown[i].text;
    }
    if (c.outcome == kNotStarted) {
      EXPECT_FALSE(std::filesystem::exists(h.protocol.logFile()));
    } else {
      const std::string log = readFile(h.protocol.logFile());
      if (c.protocolLine) {
        // The line end is part of the search, so the protocol line must stop where the expected
        // text does.
        EXPECT_THAT(log, HasSubstr(std::string(c.protocolLine) + "\r\n"));
      }
      EXPECT_THAT(log, HasSubstr(separatorLine()));
    }
  }
}

TEST(ImportRunMessages, CatalogueHeldByTheExportIsNotRead) {
  ImportLayout layout;
  Harness h(layout);
  // Has to stay open across h.run(). Being declared after the layout, it is destroyed before the
  // temporary directory is.
  TAdsTable holder;  // the DOS export still has the catalogue open
  openCatalogue(holder, layout);
  h.dialogs.queueAnswer(MessageAnswer::Yes);
  EXPECT_EQ(h.run(), kCatalogueInUse);
  // Message 0 is the start confirmation, so the refusal is message 1.
  ASSERT_EQ(h.messages().size(), 2u);
  EXPECT_EQ(h.messages()[1].kind, MessageKind::Warning);
  EXPECT_EQ(h.messages()[1].text, kCannotRun + "Pravdepodobne program VSQ-Merkato/Sklad-Export(Dos) "
                                               "nebol ukončený !");
  EXPECT_EQ(h.protocol.lines().at(3),
            "Pôvodný číselník organizácií nie je prístupný ! Pravdepodobne EXPORT nie je ukončený !");
  EXPECT_EQ(h.protocol.lines().at(4), separatorLine());
}

TEST(ImportRun, FullRunEndsTheGaugeAndLeavesTriggersOn) {
  ImportLayout layout;
  Harness h(layout);
  h.dialogs.queueAnswer(MessageAnswer::Yes);
  EXPECT_EQ(h.run(), kDone);
  // Three rows of 19 steps of a maximum of 19 * 3 + 1 + 2.
  EXPECT_EQ(h.view.gaugeMaximum(), 60);
  // 3 * 19 = 57, three short of the maximum. The failed and skipped transfers must still advance
  // the gauge, or the sum would fall below this.
  EXPECT_EQ(h.view.gaugePosition(), 57);
  const std::vector<Message> shown = h.messages();
  // Confirmation, duplicate key, closing message. The missing k119kaev raises no dialog; it shows
  // only in the records and the exit status.
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[1].kind, MessageKind::Error);  // the copy of k218nopo
  EXPECT_THAT(shown[1].text, HasSubstr("20181017;1;3;02.015;I;1;1"));
  EXPECT_EQ(shown[2].text, "Import údajov ukončený !");
  for (const char* year : {"12345678/ROK-2018", "12345678/ROK-2019", "87654321/ROK-2018"})
    EXPECT_EQ(enabledTriggers(layout.pathWin() / year / "bvicorok.add"), "9/9") << year;
  // The organization's options, one carriage return between the two lines.
  TAdsConnection ico;
  scripts::connectAdministrator(ico, layout.pathWin() / "12345678" / "bvico.add");
  TAdsQuery q(&ico);
  q.SQL.SetText("SELECT Ini FROM cis_ico");
  q.Open();
  EXPECT_EQ(q.FieldByName("Ini").AsString(), "[OPTIONS]\rJedEviMor=0");
  // Every transfer of the three rows has its record, the skipped ones included.
  EXPECT_EQ(h.report.records.size(), 51u);
  EXPECT_EQ(h.exitStatus, 1);  // the duplicate key, the missing k119kaev and what hangs on it
}

TEST(ImportRun, AFailureBetweenTheTriggerSwitchesSwitchesThemOnAgain) {
  ImportLayout layout;
  editCatalogue(layout, {1});  // 12345678, 2018
  Harness h(layout);
  // Steps: organization, periods, year, then the copies; something that is not an engine
  // error ends the year after its second copy.
  h.view.failAtStep = 5;
  h.dialogs.queueAnswer(MessageAnswer::Yes);
  // kDone says that the run reached its end, not that every row succeeded; failures are told by
  // the messages and the outcomes' exit status.
  EXPECT_EQ(h.run(), kDone);
  const std::vector<Message> shown = h.messages();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[1].kind, MessageKind::Error);
  // The text names the year because the failure was caught at year level; the tail after the line
  // break is the exception's what().
  EXPECT_EQ(shown[1].text, "POZOR ! Chyba pri importe organizácie 12345678 Školská jedáleň "
                           "Hviezdoslavova (1) roku 2018 !\r\nthe view failed");
  EXPECT_EQ(enabledTriggers(layout.pathWin() / "12345678/ROK-2018/bvicorok.add"), "9/9");
  EXPECT_EQ(h.protocol.lines().back(), separatorLine());
}

TEST(ImportRun, AFailureOutsideAYearEndsOnlyItsOrganizationRow) {
  ImportLayout layout;
  editCatalogue(layout, {1, 3});  // 12345678 2018, 87654321 2018
  Harness h(layout);
  h.view.failAtStep = 1;  // right after the first organization's dictionary
  h.dialogs.queueAnswer(MessageAnswer::Yes);
  EXPECT_EQ(h.run(), kDone);
  const std::vector<Message> shown = h.messages();
  // Only a lower bound, because the second row's import may add messages of its own between the
  // error and the closing message. The last one is therefore read with back().
  ASSERT_GE(shown.size(), 3u);
  EXPECT_EQ(shown[1].text, "POZOR ! Chyba pri importe organizácie 12345678 Školská jedáleň "
                           "Hviezdoslavova (1) !\r\nthe view failed");
  // The next row is imported.
  EXPECT_TRUE(std::filesystem::exists(layout.pathWin() / "87654321/ROK-2018/bvicorok.add"));
  // The throw came before the first row reached its year, so no year directory may exist.
  EXPECT_FALSE(std::filesystem::exists(layout.pathWin() / "12345678/ROK-2018"));
  EXPECT_EQ(shown.back().text, "Import údajov ukončený !");
}

TEST(ImportRun, AnOrganizationNumberThatLeavesItsDirectoryIsRefused) {
  ImportLayout layout;
  // The changed number has eight characters, as a valid one has, so a check of the length alone
  // would let it through; the refusal must look at the characters.
  editCatalogue(layout, {3}, [](TAdsTable& t) {
    t.Edit();
    t.FieldByName("Ico").SetAsString("../evil1");
    t.Post();
  });
  Harness h(layout);
  h.dialogs.queueAnswer(MessageAnswer::Yes);
  EXPECT_EQ(h.run(), kDone);
  const std::vector<std::string>& lines = h.protocol.lines();
  // Guards the fixed indexes below, which would otherwise read past the end of a shorter protocol.
  ASSERT_GE(lines.size(), 7u);
  EXPECT_EQ(lines[4], fStrLengthLeft("ORGANIZÁCIA ../evil1 MŠ Ďumbierska :", 89) + "Chyba");
  EXPECT_EQ(lines[5], "  Chybná hodnota v číselníku organizácií : Ico '../evil1' nie je názov "
                      "adresára organizácie (8 znakov od 00000000 do 99999999) !");
  ASSERT_EQ(h.messages().size(), 3u);
  EXPECT_THAT(h.messages()[1].text, HasSubstr("Ico '../evil1'"));
  // PathWin is DATA/BRVN-D10, so "../evil1" joined to it means DATA/evil1. This form of the check
  // holds even if BRVN-D10 was never created, when the path through ".." below could not be
  // resolved.
  EXPECT_FALSE(std::filesystem::exists(layout.dataDir() / "evil1"));
  EXPECT_FALSE(std::filesystem::exists(layout.pathWin() / ".." / "evil1"));
}

}  // namespace
}  // namespace brvimp
