// The window end to end: a run started by its button on a copy of the DOS export, and the
// delete command that makes the next run possible.
#include <QApplication>
#include <QImage>
#include <QProcess>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/settings/settings.h"
#include "import/ui/import_window.h"
#include "import/ui/tests/window_support.h"
#include "platform/ini.h"
#include "platform/tests/support/dialog_testing.h"
#include "platform/ui/dialogs.h"

namespace brvimp {
namespace {

namespace fs = std::filesystem;

using namespace platform::testing::dialog_names;
using testing::Installation;
using testing::saveScreenshot;
using testing::showAndSettle;
using testing::waitUntil;

const char* const kDone = "Import údajov ukončený !";
const std::string kSeparator(100, '=');

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::vector<std::string> linesWith(const std::vector<std::string>& lines, const std::string& part) {
  std::vector<std::string> found;
  for (const auto& line : lines)
    if (contains(line, part)) found.push_back(line);
  return found;
}

std::size_t countLines(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::size_t n = 0;
  for (std::string line; std::getline(in, line);) ++n;
  return n;
}

std::string bytesOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every entry below `root` with what it holds: a file's bytes, a link's target, "" for a
// directory.
std::map<std::string, std::string> treeOf(const fs::path& root) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(entry.path(), root).string();
    if (entry.is_symlink())
      tree[name] = "-> " + fs::read_symlink(entry.path()).string();
    else if (entry.is_regular_file())
      tree[name] = bytesOf(entry.path());
    else
      tree[name] = "";
  }
  return tree;
}

class ImportWindowRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install_.addExport('d', BRV_FIXTURES_DIR "/EXPORT");
    window_ = install_.window();
    showAndSettle(*window_);
    ASSERT_TRUE(window_->bbImport->isEnabled());
    ASSERT_TRUE(dialogs_.messages().empty());
  }

  // Clicks "&Import údajov", answers the confirmation with `answer`, and waits until the timer
  // has started the run and the run is over (its last message shown).
  std::vector<Message> runFromTheButton(MessageAnswer answer = MessageAnswer::Yes) {
    dialogs_.clear();
    dialogs_.queueAnswer(answer);
    window_->bbImport->click();
    EXPECT_TRUE(window_->Timer->isActive());
    EXPECT_EQ(dialogs_.messages().size(), 0u);  // nothing before the timer fires
    EXPECT_TRUE(waitUntil([&] { return !window_->Timer->isActive(); }, 5000));
    waitUntil([&] { return !dialogs_.messages().empty(); }, 1000);
    return dialogs_.messages();
  }

  platform::testing::ScriptedDialogs dialogs_;
  Installation install_;
  std::unique_ptr<TfBrvnReinMain> window_;
};

TEST_F(ImportWindowRunTest, RunFromTheButtonWritesTheProtocolIntoTheListAndTheLog) {
  const auto messages = runFromTheButton();
  ASSERT_GE(messages.size(), 2u);
  EXPECT_EQ(messages.front().kind, MessageKind::Confirmation);
  EXPECT_EQ(messages.front().text, "Spustiť import údajov ?");
  EXPECT_EQ(messages.front().buttons, MessageButtons::YesNo);
  EXPECT_EQ(messages.back().kind, MessageKind::Information);
  EXPECT_EQ(messages.back().text, kDone);
  // The duplicate key of k218nopo is the run's one error box, and it names the key.
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[1].kind, MessageKind::Error);

  const TfBrvnReinMain& w = *window_;
  const auto lines = w.ListBox->lines();
  EXPECT_EQ(lines, w.protocol().lines());
  // Each line is drawn as its record says: the red lines are the failed records.
  int red = 0;
  for (int row = 0; row < w.ListBox->count(); ++row) {
    const LineStyle style = w.protocol().shownLines()[static_cast<std::size_t>(row)].style;
    EXPECT_EQ(static_cast<int>(w.ListBox->styleAt(row)), static_cast<int>(style)) << lines[row];
    red += style == LineStyle::BoldRed;
  }
  // The duplicate key of k218nopo, the missing k119kaev and the two tables that hang on it.
  EXPECT_EQ(red, 4);
  ASSERT_GT(lines.size(), 10u);
  EXPECT_TRUE(lines[0].starts_with("IMPORT ÚDAJOV zo dňa ")) << lines[0];
  EXPECT_EQ(lines[1], "Vstupný adresár DOS      : " + install_.exportDirText('d'));
  EXPECT_EQ(lines[2], "Výstupný adresár WINDOWS : " + install_.pathDatText());
  EXPECT_EQ(lines.back(), kSeparator);
  EXPECT_EQ(countLines(install_.workDir() / "brvimp10.log"), lines.size());
  // The last line appended is selected and in view.
  EXPECT_EQ(w.ListBox->currentRow(), static_cast<int>(lines.size()) - 1);

  // Every status stands in column 90; the rule of the list draws each line as it should.
  const QColor windowText = w.ListBox->palette().color(QPalette::WindowText);
  const auto& look = w.ListBox->lineDelegate();
  const auto nopo = linesWith(lines, "k218nopo.dbf");
  ASSERT_EQ(nopo.size(), 1u);
  EXPECT_TRUE(contains(nopo[0], "  Chyba ! ")) << nopo[0];
  EXPECT_EQ(look.lookOf(nopo[0], windowText).color, QColor(255, 0, 0));
  EXPECT_TRUE(look.lookOf(nopo[0], windowText).font.bold());
  for (const auto& heading : linesWith(lines, "ORGANIZÁCIA ")) {
    EXPECT_TRUE(heading.ends_with("Ok")) << heading;
    EXPECT_TRUE(look.lookOf(heading, windowText).font.bold());
    EXPECT_EQ(look.lookOf(heading, windowText).color, windowText);
  }
  const auto cale = linesWith(lines, "k118cale.dbf");
  ASSERT_EQ(cale.size(), 1u);
  EXPECT_TRUE(cale[0].ends_with("Ok")) << cale[0];
  EXPECT_FALSE(look.lookOf(cale[0], windowText).font.bold());
  // The missing k119kaev, and a line for each of the two tables that depend on it.
  const auto kaev = linesWith(lines, "k119kaev.dbf");
  ASSERT_EQ(kaev.size(), 1u);
  EXPECT_TRUE(kaev[0].ends_with("?       Pôvodný súbor neexistuje !")) << kaev[0];
  for (const char* dependant : {"k119kapo", "k119kaes"}) {
    const auto skipped = linesWith(lines, dependant);
    ASSERT_EQ(skipped.size(), 1u) << dependant;
    EXPECT_TRUE(skipped[0].ends_with("Neprenesené, tabuľka kar_evi nebola prenesená !"));
  }

  // Three catalogue rows of 19 steps each, of 19 x 3 + 1 + 2 (one export: cbCommon checked).
  EXPECT_TRUE(w.cbCommon->isChecked());
  EXPECT_EQ(w.Gauge->maximum(), 60);
  EXPECT_EQ(w.Gauge->value(), 57);
  EXPECT_FALSE(w.Gauge->isVisible());
  EXPECT_FALSE(w.LabelPro->isVisible());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(fs::exists(install_.pathWin() / "COMMON" / "bvcom.add"));

  // The window after the run, for the eye.
  ASSERT_TRUE(saveScreenshot(*window_, "brvimp10-after-run.png"));
  window_->ListBox->scrollToTop();
  ASSERT_TRUE(saveScreenshot(*window_, "brvimp10-after-run-top.png"));
}

TEST_F(ImportWindowRunTest, AnExportWithUpperCaseNamesImportsAlike) {
  // The same export as a copy from DOS names it, on a second drive, chosen in the list.
  const fs::path upper = install_.exportDir('e');
  fs::create_directories(upper);
  for (const auto& entry : fs::directory_iterator(BRV_FIXTURES_DIR "/EXPORT")) {
    std::string name = entry.path().filename().string();
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    fs::copy_file(entry.path(), upper / name);
  }
  window_.reset();
  window_ = install_.window();
  showAndSettle(*window_);
  ASSERT_EQ(window_->fDirImport->count(), 2);
  window_->fDirImport->setCurrentIndex(1);

  const auto messages = runFromTheButton();
  ASSERT_EQ(messages.back().text, kDone);
  const auto lines = window_->ListBox->lines();
  EXPECT_EQ(lines[1], "Vstupný adresár DOS      : " + install_.exportDirText('e'));
  const auto errors = linesWith(lines, " Chyba");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(contains(errors[0], "k218nopo.dbf")) << errors[0];
  const auto missing = linesWith(lines, "Pôvodný súbor neexistuje");
  ASSERT_EQ(missing.size(), 1u);
  EXPECT_TRUE(contains(missing[0], "k119kaev.dbf"));
  // Two drives: cbCommon unchecked, so the gauge's maximum is 19 x 3 + 1.
  EXPECT_EQ(window_->Gauge->maximum(), 58);
  EXPECT_EQ(window_->Gauge->value(), 57);
}

TEST_F(ImportWindowRunTest, NoStartsNothingAndAFilledDirectoryRefusesUntilItIsDeleted) {
  auto messages = runFromTheButton(MessageAnswer::No);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, "Spustiť import údajov ?");
  EXPECT_TRUE(window_->ListBox->lines().empty());
  EXPECT_FALSE(fs::exists(install_.pathWin()));

  messages = runFromTheButton();
  ASSERT_EQ(messages.back().text, kDone);
  const auto firstRun = window_->ListBox->lines();

  // A second run is refused while the common dictionary exists, and changes nothing.
  messages = runFromTheButton();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].kind, MessageKind::Warning);
  EXPECT_EQ(messages[0].text,
            "POZOR ! Import údajov nie je možné previesť !\r\rVýstupný adresár WIN nie je prázdny !\r" +
                install_.pathDatText() + "BRVN-D10/");
  EXPECT_EQ(window_->ListBox->lines(), firstRun);

  // The delete command from the popup menu: the data directory to the trash, the log gone.
  dialogs_.clear();
  dialogs_.queueAnswer(MessageAnswer::Yes);
  window_->VymazatUdaje->trigger();
  messages = dialogs_.messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].kind, MessageKind::Warning);
  EXPECT_EQ(messages[0].text, "Vymazať aktuálny adresár databáz " + install_.pathWinText() +
                                  " a tým sprístupniť voľbu Import údajov ?\r\r"
                                  "POZOR ! Vymažú sa údaje !!!");
  EXPECT_EQ(messages[0].buttons, MessageButtons::YesNo);
  EXPECT_EQ(messages[1].kind, MessageKind::Information);
  EXPECT_EQ(messages[1].text, "Vymazanie aktuálneho adresára databáz bolo úspešné !");
  EXPECT_FALSE(fs::exists(install_.pathWin()));
  EXPECT_TRUE(fs::exists(install_.trash() / "files" / "BRVN-D10" / "COMMON" / "bvcom.add"));
  EXPECT_FALSE(fs::exists(install_.workDir() / "brvimp10.log"));
  EXPECT_TRUE(window_->ListBox->lines().empty());

  // And the import runs again from scratch, without history.
  messages = runFromTheButton();
  EXPECT_EQ(messages.back().text, kDone);
  const auto secondRun = window_->ListBox->lines();
  EXPECT_EQ(std::count(secondRun.begin(), secondRun.end(), kSeparator), 1);
  EXPECT_EQ(secondRun.size(), firstRun.size());
  EXPECT_TRUE(fs::exists(install_.pathWin() / "COMMON" / "bvcom.add"));
}

TEST_F(ImportWindowRunTest, TheRunReadsTheExportsCodePageFromBrvnIni) {
  const fs::path ini = install_.pathRoot() / "brvn.ini";
  // Set after the start: each run reads it. The CP852 export read as Kamenický would change
  // its letters, so the run asks first; No creates nothing.
  ASSERT_TRUE(platform::writeIniValue(ini, "OPTIONS", "DosCodePage", "KAMENICKY"));
  auto messages = runFromTheButton(MessageAnswer::No);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].buttons, MessageButtons::YesNo);
  EXPECT_TRUE(contains(messages[0].text, "vyzerajú ako kódová stránka CP852, import ich číta "
                                         "ako KAMENICKY"));
  EXPECT_TRUE(contains(messages[0].text, "DosCodePage=CP852")) << messages[0].text;
  EXPECT_FALSE(fs::exists(install_.pathWin()));

  // A value that names no code page is an error naming it; nothing is asked or created.
  ASSERT_TRUE(platform::writeIniValue(ini, "OPTIONS", "DosCodePage", "Latin-2"));
  messages = runFromTheButton();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].kind, MessageKind::Error);
  EXPECT_TRUE(contains(messages[0].text, "\"Latin-2\"")) << messages[0].text;
  EXPECT_FALSE(fs::exists(install_.pathWin()));
}

TEST_F(ImportWindowRunTest, TheExportCheckShowsItsVerdictAndWritesNothing) {
  // The button stands right of "&Import údajov" in the bottom panel, which keeps its places.
  const TfBrvnReinMain& w = *window_;
  EXPECT_EQ(w.bbKontrola->parentWidget(), w.Panel3);
  EXPECT_EQ(w.bbImport->geometry(), QRect(15, 15, 98, 25));
  EXPECT_EQ(w.bbKoniec->geometry(), QRect(w.ListBox->geometry().right() + 1 - 65, 15, 65, 25));
  const QRect check = w.bbKontrola->geometry();
  EXPECT_EQ(check.top(), 15);
  EXPECT_EQ(check.height(), 25);
  EXPECT_GT(check.left(), w.bbImport->geometry().right());
  EXPECT_LT(check.right(), w.bbKoniec->geometry().left());
  EXPECT_EQ(w.bbKontrola->text(), QString::fromUtf8("Kontrola &exportu"));
  // At the smallest size too.
  window_->resize(window_->minimumSize());
  QCoreApplication::processEvents();
  EXPECT_LT(check.right(), w.bbKoniec->geometry().left());
  EXPECT_EQ(w.bbKontrola->geometry(), check);

  // An earlier run's log, shown in the list.
  const fs::path log = install_.workDir() / "brvimp10.log";
  { std::ofstream(log, std::ios::binary) << "IMPORT ÚDAJOV zo dňa 01.12.2026 čas 10:00:00\r\n"
                                         << kSeparator << "\r\n"; }
  window_ = install_.window();
  showAndSettle(*window_);
  ASSERT_EQ(window_->ListBox->count(), 2);
  const std::string logBefore = bytesOf(log);
  const auto treeBefore = treeOf(install_.root());

  // Whether any button could be clicked while the check's lines were being added.
  bool enabledDuringCheck = false;
  QObject::connect(window_->ListBox->model(), &QAbstractItemModel::rowsInserted, [&] {
    enabledDuringCheck = enabledDuringCheck || window_->bbImport->isEnabled() ||
                         window_->bbKontrola->isEnabled() || window_->bbKoniec->isEnabled();
  });
  const engine::PasswordHashCost costBefore = engine::passwordHashCost();
  dialogs_.clear();
  window_->bbKontrola->click();
  auto messages = dialogs_.messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].kind, MessageKind::Warning);
  EXPECT_TRUE(messages[0].text.starts_with("Kontrola exportu ukončená !\r\rPOZOR ! Import "
                                           "údajov by skončil s chybami (")) << messages[0].text;
  EXPECT_FALSE(enabledDuringCheck);
  EXPECT_TRUE(window_->bbImport->isEnabled());
  EXPECT_TRUE(window_->bbKontrola->isEnabled());
  EXPECT_TRUE(window_->bbKoniec->isEnabled());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  // The scratch dictionaries' cheap password hash ends with the check: an import after it
  // hashes at the import's own cost.
  EXPECT_EQ(engine::passwordHashCost().opsLimit, costBefore.opsLimit);
  EXPECT_EQ(engine::passwordHashCost().memLimit, costBefore.memLimit);

  // The check's lines in place of the log's, drawn as their records say.
  const auto lines = window_->ListBox->lines();
  ASSERT_GT(lines.size(), 10u);
  EXPECT_TRUE(lines[0].starts_with("KONTROLA EXPORTU zo dňa ")) << lines[0];
  EXPECT_EQ(lines[1], "Vstupný adresár DOS      : " + install_.exportDirText('d'));
  EXPECT_TRUE(linesWith(lines, "01.12.2026").empty());
  int nopoRow = -1;
  for (int row = 0; row < window_->ListBox->count(); ++row)
    if (contains(lines[static_cast<std::size_t>(row)], "k218nopo.dbf")) nopoRow = row;
  ASSERT_GE(nopoRow, 0);
  EXPECT_TRUE(contains(lines[static_cast<std::size_t>(nopoRow)], "  Chyba ! "));
  EXPECT_EQ(static_cast<int>(window_->ListBox->styleAt(nopoRow)),
            static_cast<int>(LineStyle::BoldRed));
  const auto cale = linesWith(lines, "k118cale.dbf");
  ASSERT_EQ(cale.size(), 1u);
  EXPECT_TRUE(cale[0].ends_with("Ok")) << cale[0];

  // Nothing written: the log to the byte, the installation, the data directory, the export and
  // the working directory as they were; the window's own protocol is the log's still.
  EXPECT_EQ(bytesOf(log), logBefore);
  EXPECT_EQ(treeOf(install_.root()), treeBefore);
  EXPECT_EQ(window_->protocol().lines().size(), 2u);

  // The next import shows the log's lines again below its own.
  messages = runFromTheButton();
  ASSERT_EQ(messages.back().text, kDone);
  EXPECT_EQ(linesWith(window_->ListBox->lines(), "01.12.2026").size(), 1u);

  // With the data directory filled, the check predicts the import's refusal, and still writes
  // nothing.
  const std::string logAfterImport = bytesOf(log);
  const auto treeAfterImport = treeOf(install_.root());
  dialogs_.clear();
  window_->bbKontrola->click();
  messages = dialogs_.messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].kind, MessageKind::Warning);
  EXPECT_TRUE(messages[0].text.starts_with("Kontrola exportu ukončená !\r\rPOZOR ! Import "
                                           "údajov by nebolo možné previesť !\r"))
      << messages[0].text;
  EXPECT_TRUE(contains(messages[0].text, "nie je prázdny")) << messages[0].text;
  EXPECT_EQ(bytesOf(log), logAfterImport);
  EXPECT_EQ(treeOf(install_.root()), treeAfterImport);
}

TEST(ImportWindowCleanRun, AnExportWithoutFaultsEndsWithEveryLineOk) {
  platform::testing::ScriptedDialogs dialogs;
  Installation install;
  ASSERT_EQ(QProcess::execute(BRVDOSEXPORT_PATH,
                              {QString::fromStdString(install.exportDir('d').string()), "--orgs",
                               "1", "--years", "2018"}),
            0);
  const auto window = install.window();
  showAndSettle(*window);
  ASSERT_TRUE(window->bbImport->isEnabled());
  // The check foretells it.
  window->bbKontrola->click();
  ASSERT_EQ(dialogs.messages().size(), 1u);
  EXPECT_EQ(dialogs.messages()[0].kind, MessageKind::Information);
  EXPECT_EQ(dialogs.messages()[0].text,
            "Kontrola exportu ukončená !\r\rImport údajov by prebehol bez chýb.");
  dialogs.clear();
  dialogs.queueAnswer(MessageAnswer::Yes);
  window->bbImport->click();
  ASSERT_TRUE(waitUntil([&] { return dialogs.messages().size() >= 2; }, 120000));
  const auto messages = dialogs.messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages.back().kind, MessageKind::Information);
  EXPECT_EQ(messages.back().text, kDone);

  // No line of the run is drawn red, and every table's line ends in "Ok".
  const auto& shown = window->protocol().shownLines();
  int tables = 0;
  for (std::size_t row = 0; row < shown.size(); ++row) {
    EXPECT_NE(static_cast<int>(window->ListBox->styleAt(static_cast<int>(row))),
              static_cast<int>(LineStyle::BoldRed))
        << shown[row].text;
    if (contains(shown[row].text, ".dbf")) {
      ++tables;
      EXPECT_TRUE(shown[row].text.ends_with("Ok")) << shown[row].text;
    }
  }
  EXPECT_GT(tables, 10);
  EXPECT_TRUE(fs::exists(install.pathWin() / "COMMON" / "bvcom.add"));

  // The window after the run, for the eye.
  ASSERT_TRUE(saveScreenshot(*window, "brvimp10-after-clean-run.png"));
}

}  // namespace
}  // namespace brvimp
