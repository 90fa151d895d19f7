/*
 * Drives the import window through Qt and compares its layout, texts, states and messages with
 * fixed expectations. A test arranges drives, exports and files in an Installation, takes the
 * window from it, lets showAndSettle bring it up, and then reads the window's members directly.
 * The arranging has to come first, because what start-up shows depends on what it finds on those
 * drives. Message boxes land in a scripted recorder, which the start-up tests read back to check
 * kind, text and buttons.
 */
#include "import/ui/import_window.h"

#include <QFontInfo>
#include <QImage>

#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "import/ui/tests/window_support.h"
#include "platform/tests/support/dialog_testing.h"
#include "platform/ui/dialogs.h"

namespace brvimp {
namespace {

namespace fs = std::filesystem;

using namespace platform::testing::dialog_names;
using testing::Installation;
using testing::showAndSettle;

// QString converts to UTF-8, so the accented captions compare byte for byte with the literals here
// and print readably on failure.
std::string text(const QString& s) { return s.toStdString(); }

// The geometry of a control in the window's coordinates.
QRect inWindow(const QWidget& control, const QWidget& window) {
  // A control inside a panel has a position relative to that panel, so its top-left corner is
  // mapped up to the window before comparing. The window must be an ancestor of the control, as
  // mapTo requires.
  return QRect(control.mapTo(&window, QPoint(0, 0)), control.size());
}

// Each test gets a fresh fixture. Members are destroyed in reverse order and a test's window is a
// local, so the window goes first, then the installation, then the dialog recorder.
class ImportWindowTest : public ::testing::Test {
 protected:
  platform::testing::ScriptedDialogs dialogs_;
  Installation install_;
};

TEST_F(ImportWindowTest, FormAtItsDesignSizeHasEveryControlInPlace) {
  install_.addExport('d', BRV_FIXTURES_DIR "/EXPORT");
  auto window = install_.window();
  showAndSettle(*window);
  const TfBrvnReinMain& w = *window;

  EXPECT_EQ(text(w.windowTitle()), "Borvana - Import údajov");
  EXPECT_EQ(w.size(), QSize(731, 544));
  EXPECT_EQ(w.font().pointSize(), 8);
  EXPECT_EQ(w.font().styleHint(), QFont::SansSerif);

  struct Placed {
    const char* name;
    const QWidget* control;
    QRect geometry;  // in the window
  };
  // The numbers fit together: 15 + 701 + 15 gives the width of 731, and the list's height of 544 -
  // 153 - 75 = 316 ends at 469, where Panel3 begins. Gauge, cbCommon, bbKoniec and the list share
  // the right edge at 716. Changing one margin therefore means changing several rows.
  const std::vector<Placed> layout = {
      {"Panel4", w.Panel4, {0, 0, 731, 153}},
      {"LabelImp", w.LabelImp, {15, 15, 116, 21}},
      {"fDirImport", w.fDirImport, {15, 37, 300, 21}},
      {"LabelExp", w.LabelExp, {15, 73, 120, 21}},
      {"fDirExport", w.fDirExport, {15, 95, 300, 21}},
      {"LabelPro", w.LabelPro, {430, 15, 89, 21}},
      {"Gauge", w.Gauge, {430, 37, 286, 21}},
      {"cbCommon", w.cbCommon, {563, 97, 153, 17}},
      {"Label2", w.Label2, {15, 131, 51, 21}},
      {"Panel1", w.Panel1, {0, 153, 15, 544 - 153 - 75}},
      {"ListBox", w.ListBox, {15, 153, 701, 544 - 153 - 75}},
      {"Panel2", w.Panel2, {716, 153, 15, 544 - 153 - 75}},
      {"Panel3", w.Panel3, {0, 469, 731, 75}},
      {"bbImport", w.bbImport, {15, 484, 98, 25}},
      {"bbKoniec", w.bbKoniec, {651, 484, 65, 25}},
      {"StatusBar", w.StatusBar, {0, 524, 731, 20}},
  };
  // The name is printed on a mismatch, as the rectangles alone would not tell which control moved.
  for (const auto& p : layout) EXPECT_EQ(inWindow(*p.control, w), p.geometry) << p.name;

  struct Captioned {
    const QLabel* label;
    const char* caption;
  };
  // The two leading spaces belong to the captions and are compared too.
  for (const auto& c : std::vector<Captioned>{{w.LabelImp, "  Vstupný adresár DOS"},
                                               {w.LabelExp, "  Výstupný adresár WIN"},
                                               {w.LabelPro, "  Priebeh importu"},
                                               {w.Label2, "  Protokol"}}) {
    EXPECT_EQ(text(c.label->text()), c.caption);
    EXPECT_EQ(c.label->palette().color(QPalette::Window), QColor(160, 160, 164)) << c.caption;
    EXPECT_EQ(c.label->palette().color(QPalette::WindowText), QColor(Qt::black));
    EXPECT_EQ(c.label->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
  }
  EXPECT_EQ(text(w.bbImport->text()), "&Import údajov");
  EXPECT_EQ(text(w.bbKoniec->text()), "&Koniec");
  EXPECT_EQ(text(w.cbCommon->text()), "Prevod spoločných súborov");
  EXPECT_EQ(w.cbCommon->layoutDirection(), Qt::RightToLeft);  // caption on the left
  // These three have a checked place in the layout above although they start hidden. The window
  // itself is on screen by now, so the result is not just that of an unshown window.
  EXPECT_FALSE(w.cbCommon->isVisible());
  EXPECT_FALSE(w.LabelPro->isVisible());
  EXPECT_FALSE(w.Gauge->isVisible());
  EXPECT_FALSE(w.fDirImport->isEditable());
  EXPECT_FALSE(w.fDirExport->isEditable());
  EXPECT_FALSE(w.Timer->isActive());
  EXPECT_EQ(w.Timer->interval(), 1000);
  EXPECT_FALSE(w.StatusBar->isSizeGripEnabled());
  EXPECT_EQ(w.StatusPanel0->width(), 350);
  EXPECT_EQ(w.StatusPanel1->width(), 200);
  // QFontInfo describes the font actually matched on this machine, while font() returns only what
  // was requested.
  EXPECT_TRUE(QFontInfo(w.ListBox->font()).fixedPitch());
  EXPECT_EQ(w.ListBox->font().pointSize(), 9);
  // A fatal check, since front() on an empty list is undefined.
  ASSERT_EQ(w.PopupMenu->actions().size(), 1);
  EXPECT_EQ(text(w.PopupMenu->actions().front()->text()), "&Vymazať údaje ...");
  EXPECT_TRUE(w.VymazatUdaje->isEnabled());

  EXPECT_EQ(text(w.fDirImport->toolTip()),
            "Vyberte adresár, odkiaľ sa majú prijať súbory ...\nPovolené adresáre:\n"
            "\\VSQ\\UX13E\\UX11W1\\EXPORT");
  EXPECT_EQ(text(w.fDirExport->toolTip()), "Adresár, kde sa prijímajú súbory ...");
  EXPECT_EQ(text(w.cbCommon->toolTip()),
            "V prípade, že súbory prijímate z viacerých adresárov (napr. UX a VSQ),\n"
            "voľbu zaškrtnite len pri poslednom importe !");

  // The version block of the program, in the status bar.
  EXPECT_EQ(text(w.StatusPanel0->text()), "  Borvana - Import  v1.0.0.2 zo dňa 23.07.2018");
  EXPECT_EQ(text(w.StatusPanel1->text()), "  Copyright (c) 2018 Trivax, Trivax s.r.o.");
  // The version and the date also appear in the text of StatusPanel0, so these expectations change
  // together.
  EXPECT_EQ(w.FileVersion, "1.0.0.2");
  EXPECT_EQ(w.FileDescription, "23.07.2018");
}

TEST_F(ImportWindowTest, ResizingKeepsTheRightHandControlsFlushWithTheList) {
  auto window = install_.window();
  showAndSettle(*window);
  TfBrvnReinMain& w = *window;
  // One size is larger than the design size both ways; the other is narrower than 731 but taller
  // than 544, so the width is tried both growing and shrinking.
  for (const QSize size : {QSize(900, 700), QSize(650, 560)}) {
    w.resize(size);
    // Layout work triggered by the resize may still be queued, so events are processed before any
    // geometry is read.
    QCoreApplication::processEvents();
    const QRect list = inWindow(*w.ListBox, w);
    // The margins stay fixed: 15 on each side, 153 above and 75 below. At 900 x 700 the list is
    // 870 x 472, at 650 x 560 it is 620 x 332.
    EXPECT_EQ(list, QRect(15, 153, size.width() - 30, size.height() - 228));
    // The casts give the braced list a single element type; pointers to different widget classes
    // would not deduce one.
    for (const QWidget* control : {static_cast<const QWidget*>(w.bbKoniec),
                                   static_cast<const QWidget*>(w.Gauge),
                                   static_cast<const QWidget*>(w.cbCommon)})
      EXPECT_EQ(inWindow(*control, w).right(), list.right()) << text(control->metaObject()->className());
    EXPECT_EQ(w.LabelPro->x(), w.Gauge->x());
    // The button keeps its distance from the bottom edge: 484 at the design height of 544, 640 at
    // 700.
    EXPECT_EQ(inWindow(*w.bbKoniec, w).top(), size.height() - 75 + 15);
  }
}

TEST_F(ImportWindowTest, GaugeShowsItsPercentageOnLightGreen) {
  auto window = install_.window();
  showAndSettle(*window);
  TfBrvnReinMain& w = *window;
  w.showProgress(true);
  w.gaugeReset(20);
  // 10 + 25 would be 35, but the value is held at the maximum of 20.
  w.ProgressBarPlus(10);
  w.ProgressBarPlus(25);  // stops at its maximum
  EXPECT_EQ(w.Gauge->value(), 20);
  // The reset must also take the value back to zero: 19 of 22 is 86.4 %, shown as 86%, whereas
  // continuing from 20 would end at the maximum.
  w.gaugeReset(22);
  w.ProgressBarPlus(19);
  EXPECT_EQ(text(w.Gauge->text()), "86%");
  const QImage image = w.Gauge->grab().toImage();
  // Column 5 lies in the filled part. At the design width of 286 the fill ends near pixel 247, so
  // a column 5 from the right edge is still background.
  EXPECT_EQ(image.pixelColor(5, image.height() / 2), QColor(192, 220, 192));
  EXPECT_EQ(image.pixelColor(image.width() - 5, image.height() / 2), QColor(Qt::white));
  w.showProgress(false);
  EXPECT_FALSE(w.Gauge->isVisible());
  EXPECT_FALSE(w.LabelPro->isVisible());
}

TEST_F(ImportWindowTest, RecordsCopiedShowInTheStatusBarAlsoFromAnotherThread) {
  auto window = install_.window();
  showAndSettle(*window);
  TfBrvnReinMain& w = *window;
  w.showProgress(true);
  // Called on the window's own thread, the message is there on return, with no events processed in
  // between.
  w.recordsCopied("k118kapo.dbf", 15000);
  EXPECT_EQ(text(w.StatusBar->currentMessage()), "  k118kapo.dbf : skopírovaných 15000 záz.");
  EXPECT_FALSE(w.StatusPanel0->isVisible());  // the message covers the version for a while

  std::thread copier([&] { w.recordsCopied("k118kaes.dbf", 20000); });
  // The window's thread is blocked in join(), so recordsCopied must return without waiting for
  // that thread; a blocking hand-over would hang here.
  copier.join();
  // The message from the other thread may arrive later, so it is polled for. The number 20000
  // tells it apart from the earlier message with 15000.
  EXPECT_TRUE(testing::waitUntil(
      [&] { return text(w.StatusBar->currentMessage()).find("20000") != std::string::npos; },
      2000));
  w.showProgress(false);
  // Hiding the progress also clears the message at once, and the status bar then shows its panels
  // again.
  EXPECT_TRUE(w.StatusBar->currentMessage().isEmpty());
  EXPECT_TRUE(w.StatusPanel0->isVisible());
}

// Every start-up state with the messages it shows.
TEST_F(ImportWindowTest, StartUpStatesAndTheirMessages) {
  struct Shown {
    MessageKind kind;
    std::string text;
  };
  // One row of the table: prepare changes a new installation before its window exists, and the
  // other fields are what must follow. When ends is set, the fields for the controls are not
  // looked at.
  struct Case {
    const char* name;
    std::function<void(Installation&)> prepare;
    std::vector<Shown> messages;
    std::vector<std::string> entries;  // fDirImport
    bool importEnabled;
    bool dirImportEnabled;
    bool commonChecked;
    bool ends;
  };
  const std::string noExport =
      "Žiadny adresár na import nenájdený !\r\r"
      "Pravdepodobne modul DOS-Merkato v2.42 nebol nainštalovaný !";
  const std::vector<Case> cases = {
      {"ready, one export",
       [](Installation& i) { i.addExport('d', BRV_FIXTURES_DIR "/EXPORT"); },
       {},
       {"D"},
       true,
       true,
       true,
       false},
      {"two fixed drives with exports, a removable and a drive without one",
       [](Installation& i) {
         // Drives are added out of order, yet E is expected before Z. The removable f and the
         // exportless g are left out, and with two exports to choose from cbCommon starts
         // unchecked.
         i.addExport('z', BRV_FIXTURES_DIR "/EXPORT");
         i.addExport('e', BRV_FIXTURES_DIR "/EXPORT");
         i.addExport('f', BRV_FIXTURES_DIR "/EXPORT");
         i.setRemovable('f');
         i.addDrive('g');
       },
       {},
       {"E", "Z"},
       true,
       true,
       false,
       false},
      {"no DOS export",
       [](Installation& i) { i.addDrive('d'); },
       {{MessageKind::Warning, noExport}},
       {},
       false,
       false,
       true,
       false},
      {"no data directory",
       [](Installation& i) {
         // The export is present, so the missing data directory is the only fault: importing is
         // disabled while the choice of directory stays enabled.
         i.addExport('d', BRV_FIXTURES_DIR "/EXPORT");
         fs::remove_all(i.pathDat());
       },
       {{MessageKind::Warning, ""}},  // text filled in below: it names PathDat
       {"D"},
       false,
       true,
       true,
       false},
      {"PathDat cannot be written",
       [](Installation& i) { fs::create_directories(i.pathRoot() / "brvn.ini"); },
       {{MessageKind::Error,
         "Doporučenú cestu výstupného adresára WIN sa nepodarilo zapísať !\rKoniec programu !"}},
       {},
       true,
       true,
       true,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The recorder is shared by all rounds, so messages of the previous case must go first.
    dialogs_.clear();
    Installation install;
    c.prepare(install);
    auto window = install.window();
    showAndSettle(*window);
    const TfBrvnReinMain& w = *window;

    std::vector<Shown> expected = c.messages;
    // The path in this warning is known only once the round's installation exists, so the text is
    // completed here and not in the table.
    for (auto& m : expected)
      if (m.text.empty())
        m.text = "POZOR ! Hlavný adresár databáz modulu Borvana " + install.pathDatText() +
                 " nenájdený !";
    const auto shown = dialogs_.messages();
    // Fatal, because the loop below indexes both lists; a failure ends the whole test, including
    // the cases still to come. The streamed text guards front() against an empty list.
    ASSERT_EQ(shown.size(), expected.size()) << (shown.empty() ? "" : shown.front().text);
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(shown[i].kind, expected[i].kind);
      EXPECT_EQ(shown[i].text, expected[i].text);
      EXPECT_EQ(shown[i].buttons, MessageButtons::Ok);
    }

    // In this case a directory stands where brvn.ini should be, so the file cannot be written.
    // There is no export either, yet only the error is expected: start-up ends before warning
    // about that.
    if (c.ends) {
      EXPECT_FALSE(w.startFlag());
      EXPECT_FALSE(w.isVisible());
      continue;
    }
    EXPECT_TRUE(w.isVisible());
    // Guards the access to c.entries below, which runs over the combo box's count.
    ASSERT_EQ(w.fDirImport->count(), static_cast<int>(c.entries.size()));
    for (int i = 0; i < w.fDirImport->count(); ++i)
      EXPECT_EQ(text(w.fDirImport->itemText(i)),
                install.exportDirText(static_cast<char>(std::tolower(c.entries[i][0]))));
    if (!c.entries.empty()) {
      EXPECT_EQ(w.fDirImport->currentIndex(), 0);
    }
    EXPECT_EQ(w.bbImport->isEnabled(), c.importEnabled);
    EXPECT_EQ(w.fDirImport->isEnabled(), c.dirImportEnabled);
    // cbCommon is enabled and disabled together with fDirImport, so one column of the table serves
    // both.
    EXPECT_EQ(w.cbCommon->isEnabled(), c.dirImportEnabled);
    EXPECT_EQ(w.cbCommon->isChecked(), c.commonChecked);
    EXPECT_FALSE(w.fDirExport->isEnabled());
    if (fs::is_directory(install.pathDat())) {
      EXPECT_EQ(text(w.fDirExport->currentText()), install.pathDatText());
      EXPECT_EQ(w.dirExportText(), install.pathDatText());
    } else {
      EXPECT_EQ(w.fDirExport->count(), 0);
    }
  }
}

TEST_F(ImportWindowTest, StartUpWritesTheDefaultPathDatAndShowsTheLogOfEarlierRuns) {
  install_.addExport('d', BRV_FIXTURES_DIR "/EXPORT");
  {
    // The inner block closes the stream, so the log is complete on disk before the window reads
    // it. Binary mode keeps the written line ends unchanged.
    std::ofstream log(install_.workDir() / "brvimp10.log", std::ios::binary);
    log << "IMPORT ÚDAJOV zo dňa 01.02.2026 čas 10:00:00\r\n"
        << "SPOLOČNÉ SÚBORY :" << std::string(72, ' ') << "Ok\r\n"
        << std::string(100, '=') << "\r\n";
  }
  auto window = install_.window();
  showAndSettle(*window);
  std::ifstream ini(install_.pathRoot() / "brvn.ini");
  const std::string settings((std::istreambuf_iterator<char>(ini)), {});
  EXPECT_NE(settings.find("[OPTIONS]"), std::string::npos) << settings;
  EXPECT_NE(settings.find("PathDat=" + install_.pathDatText()), std::string::npos) << settings;
  // Fatal, as the next line dereferences the result.
  ASSERT_TRUE(window->paths());
  EXPECT_EQ(window->paths()->PathWin, install_.pathWinText());

  const auto lines = window->ListBox->lines();
  // Three CRLF-ended lines give three entries: no empty one follows the last line end, and the
  // comparisons below show that no carriage return is left.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "IMPORT ÚDAJOV zo dňa 01.02.2026 čas 10:00:00");
  EXPECT_EQ(lines[2], std::string(100, '='));
  EXPECT_EQ(window->protocol().lines(), lines);
  EXPECT_TRUE(dialogs_.messages().empty());
}

TEST_F(ImportWindowTest, KoniecClosesTheWindow) {
  auto window = install_.window();
  showAndSettle(*window);
  // click() runs its handlers before returning, so the window must already be hidden in the next
  // line without any wait.
  window->bbKoniec->click();
  EXPECT_FALSE(window->isVisible());
}

}  // namespace
}  // namespace brvimp
