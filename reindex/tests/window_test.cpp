// The windows: a run started from the main window with its worker thread and progress
// window, automatic mode, the dialog service's thread rule, and pictures of both windows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>

#include <fstream>
#include <thread>

#include "engine/components/ads_connection.h"
#include "platform/ini.h"
#include "platform/ui/dialogs.h"
#include "reindex/run_state.h"
#include "reindex/tests/reindex_tree.h"
#include "reindex/ui/main_window.h"
#include "reindex/ui/process_window.h"

namespace reindex {
namespace {

namespace fs = std::filesystem;
using platform::ui::MessageAnswer;
using platform::ui::MessageKind;
using testing::ReindexTree;

fs::path artifacts() {
  const fs::path dir = fs::path(BRV_BINARY_DIR) / "artifacts";
  fs::create_directories(dir);
  return dir;
}

// Processes events until `done` or a minute has passed.
bool waitFor(const std::function<bool()>& done) {
  // The condition is tested before the first pass, so one that already holds costs nothing, and
  // once more at the end, so one met during the last pass still counts. The limit is looked at
  // only between passes: a run started inside processEvents finishes first, however long it takes.
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 60000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

// The scripted service is declared before the scope that installs it, so the scope ends first and
// the service is still there when it does. Windows are locals of the tests and go before these
// members.
class WindowTest : public ::testing::Test {
 protected:
  ReindexTree tree;
  platform::ui::ScriptedDialogService dialogs;
  platform::ui::ScopedDialogService scoped{dialogs};

  // Takes the steps of the program entry in their order, window first and data module second. The
  // start-up checks run inside the constructor, so a test must have changed the tree before it
  // calls this.
  std::unique_ptr<TfBrvnIndexMain> window(bool automatic) {
    MainWindowOptions options;
    options.inputs = startupInputs(testing::testProgramPath(), tree.installDir());
    options.automatic = automatic;
    auto w = std::make_unique<TfBrvnIndexMain>(std::move(options));
    w->createDataModule();
    return w;
  }

  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const auto& m : dialogs.messages()) out.push_back(m.text);
    return out;
  }
};

TEST_F(WindowTest, RunFromTheWindowRepairsATableAndReportsIt) {
  // One table stamped with another collator version is what the run has to repair; the window
  // starts with the complete run unchecked, so the outcome counts one file and one repair.
  ReindexTree::stampOtherCollatorVersion(tree.year(testing::kIco1, "2019"), "kar_evi");
  // The log must be there before the window is made, since the constructor reads the previous
  // protocol from it.
  std::ofstream(tree.work() / "brvidx10.log", std::ios::binary) << "older run\r\n";
  auto w = window(false);
  w->show();
  ASSERT_FALSE(w->closeSignalGiven());
  // 509 is the designed width; a wider fixed-pitch font can push the window past it, so only the
  // lower bound is fixed.
  EXPECT_LE(509, w->width());
  EXPECT_EQ((std::vector<std::string>{"older run"}), w->protocolList().lines());

  bool askedAgain = false, pictured = false;
  int secondWorkers = 0;
  w->onProgressWindow = [&](TfProcess& process) {
    // Runs on the UI thread while the worker waits in its hand-over, so xRunning is still set when
    // the window is asked to start again.
    process.onGauge = [&](int position) {
      if (!askedAgain) {
        // Activating the window again while the worker runs only says so.
        TVlakno* first = process.worker();
        process.Reindexacia();
        askedAgain = true;
        if (process.worker() != first) ++secondWorkers;
      }
      auto* gauge = process.findChild<QProgressBar*>("Gauge");
      // Half is an integer division: with a maximum of 5 the picture is taken at position 2 or
      // later.
      if (!pictured && position >= gauge->maximum() / 2) {
        EXPECT_TRUE(process.grab().save(QString::fromStdString(
            (artifacts() / "reindex_progress_window.png").string())));
        EXPECT_NE("Proces ...", process.findChild<QLabel*>("LabProcess")->text().toStdString());
        pictured = true;
      }
    };
  };
  // Start returns only after the progress window has closed and the worker has ended, so the flags
  // and messages can be read at once.
  w->Start();
  EXPECT_TRUE(askedAgain);
  EXPECT_TRUE(pictured);
  EXPECT_EQ(0, secondWorkers);

  const auto messages = dialogs.messages();
  ASSERT_EQ(2u, messages.size()) << ::testing::PrintToString(texts());
  EXPECT_EQ(MessageKind::Plain, messages[0].kind);
  EXPECT_EQ("Operácia je spustená!", messages[0].text);
  EXPECT_EQ(MessageKind::Information, messages[1].kind);
  EXPECT_EQ("Reindexácia dokončená - ÚSPEŠNE !\r\rReindexované súbory: 1 (z toho opravy: 1)",
            messages[1].text);

  const auto lines = w->protocolList().lines();
  ASSERT_GT(lines.size(), 10u);
  // Position 0 means that the line starts with this text; what follows the padding is left
  // unchecked.
  EXPECT_EQ(0u, lines[0].find("REINDEXÁCIA SÚBOROV v1.0" + std::string(23, ' ')));
  EXPECT_EQ("Adresár na reindexáciu : " + tree.datVer().string(), lines[1]);
  EXPECT_EQ(std::string(66, '-'), lines[2]);
  EXPECT_EQ("REINDEXÁCIA DOKONČENÁ - ÚSPEŠNE", lines[lines.size() - 2]);
  EXPECT_EQ(std::string(66, '='), lines.back());
  EXPECT_EQ(lines, tree.log());  // the older run is gone from list and log
  EXPECT_TRUE(fs::exists(tree.dat() / "brvn-ver.inf"));

  // The picture shows the repaired table.
  for (int row = 0; row < w->protocolList().count(); ++row)
    if (w->protocolList().lineAt(row).find("oprava indexov") != std::string::npos)
      w->protocolList().scrollToItem(w->protocolList().item(row));
  EXPECT_TRUE(w->grab().save(
      QString::fromStdString((artifacts() / "reindex_main_window.png").string())));
}

TEST_F(WindowTest, RunWithAnErrorShowsItsLinesRedByTheirRecords) {
  fs::remove(tree.organization(testing::kIco1) / "cis_obd.adi");
  // A display name that reads like an error line must not colour its heading.
  platform::writeIniValue(tree.organization(testing::kIco2) / "bvico.ini", "LICENCIE", "Naz",
                          "Jedáleň Chyba Počet chýb");
  auto w = window(false);
  w->show();
  bool pictured = false;
  w->onProgressWindow = [&](TfProcess& process) {
    process.onGauge = [&](int position) {
      auto* gauge = process.findChild<QProgressBar*>("Gauge");
      if (pictured || position < gauge->maximum() / 2) return;
      EXPECT_TRUE(process.grab().save(QString::fromStdString(
          (artifacts() / "reindex_progress_window_error.png").string())));
      pictured = true;
    };
  };
  w->Start();
  EXPECT_TRUE(pictured);
  const auto& list = w->protocolList();
  int red = 0;
  for (int row = 0; row < list.count(); ++row) {
    const std::string line = list.lineAt(row);
    const auto style = list.styleAt(row);
    // The branches go from error to heading to plain result, so a line that holds several of these
    // texts is judged by the first branch that fits.
    if (line.find("NEPREVEDENÁ") != std::string::npos ||
        line.find("NEÚSPEŠNE") != std::string::npos) {
      EXPECT_EQ(platform::ui::LineStyle::BoldRed, style) << line;
      ++red;
    } else if (line.find("Jedáleň Chyba") != std::string::npos) {
      EXPECT_EQ(platform::ui::LineStyle::Bold, style) << line;  // a heading, not an error
    } else if (line.find("   Ok") != std::string::npos) {
      EXPECT_EQ(platform::ui::LineStyle::Regular, style) << line;
    }
  }
  // Without the count the loop would also pass on a list in which no error line was found.
  EXPECT_EQ(2, red);
  ASSERT_NE(nullptr, w->lastProtocol());
  EXPECT_EQ(runmodel::kExitFailed, w->lastProtocol()->outcomes().exitStatus());
  for (int row = 0; row < list.count(); ++row)
    if (list.lineAt(row).find("NEPREVEDENÁ") != std::string::npos)
      w->protocolList().scrollToItem(w->protocolList().item(row));
  EXPECT_TRUE(w->grab().save(
      QString::fromStdString((artifacts() / "reindex_main_window_error.png").string())));
}

TEST_F(WindowTest, EscBeforeTheWorkersCloseSignalLeavesTheProgressWindowOpen) {
  auto w = window(false);
  w->show();
  bool escPressed = false, stayedOpen = false;
  w->onProgressWindow = [&](TfProcess& process) {
    process.onLabel = [&](const std::string& caption) {
      // "Koniec" comes after the worker has cleared xRunning and before its close signal.
      if (caption != "Koniec") return;
      // The worker is waiting in the hand-over of this label, so it cannot change the flag while
      // it is read here.
      EXPECT_FALSE(process.state().xRunning);
      QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      // sendEvent delivers the key before it returns, so the next lines see what Esc has done to
      // the window.
      QCoreApplication::sendEvent(&process, &esc);
      escPressed = true;
      stayedOpen = process.isVisible();
    };
  };
  w->Start();
  EXPECT_TRUE(escPressed);
  EXPECT_TRUE(stayedOpen);
  const auto lines = w->protocolList().lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ("REINDEXÁCIA DOKONČENÁ - ÚSPEŠNE", lines[lines.size() - 2]);
}

TEST_F(WindowTest, AutomaticModeEndsByItselfAfterSuccess) {
  auto w = window(true);
  w->completeCheckBox().setChecked(false);
  w->show();
  // The run starts from a timer queued by show, so it needs the event loop that waitFor turns.
  ASSERT_TRUE(waitFor([&] { return !w->isVisible(); }));
  EXPECT_TRUE(w->closeSignalGiven());
  EXPECT_TRUE(dialogs.messages().empty()) << ::testing::PrintToString(texts());
  EXPECT_TRUE(fs::exists(tree.dat() / "brvn-ver.inf"));
  EXPECT_EQ("REINDEXÁCIA DOKONČENÁ - ÚSPEŠNE", tree.log()[tree.log().size() - 2]);
}

TEST_F(WindowTest, AutomaticModeStaysOpenAfterFailure) {
  fs::remove(tree.organization(testing::kIco1) / "cis_obd.adi");
  auto w = window(true);
  w->show();
  ASSERT_TRUE(waitFor([&] { return dialogs.messages().size() >= 2; }));
  // A close signal closes the window from a queued timer, so the queue is run once more before the
  // window is checked; otherwise a close still waiting there would go unnoticed.
  QCoreApplication::processEvents();
  EXPECT_TRUE(w->isVisible());
  EXPECT_FALSE(w->closeSignalGiven());
  EXPECT_LE(509, w->width());  // the protocol is shown at full size
  ASSERT_EQ(2u, dialogs.messages().size());
  EXPECT_EQ(MessageKind::Error, dialogs.messages()[1].kind);
  EXPECT_EQ("POZOR ! Reindexácia dokončená - NEÚSPEŠNE !\r\rPočet chýb: 1",
            dialogs.messages()[1].text);
  EXPECT_FALSE(fs::exists(tree.dat() / "brvn-ver.inf"));  // no marker after a failed run
  const auto log = tree.log();
  EXPECT_EQ(w->protocolList().lines(), log);
  EXPECT_NE(std::string::npos, log[log.size() - 2].find("NEÚSPEŠNE"));
}

TEST_F(WindowTest, AutomaticModeEndsWhenTheCommonDictionaryStaysBusy) {
  TAdsConnection holder;  // the dictionary open here, as the module would hold it
  holder.ConnectPath = (tree.datVer() / "COMMON" / "bvcom.add").string();
  holder.Password = "adm-7Qx";
  holder.Connect();
  // The first answer makes the check try again and the second gives up, which accounts for the two
  // messages expected below.
  dialogs.queueAnswer(MessageAnswer::Retry);
  dialogs.queueAnswer(MessageAnswer::Abort);
  auto w = window(true);
  w->show();
  ASSERT_TRUE(waitFor([&] { return !w->isVisible(); }));
  EXPECT_EQ(2u, dialogs.messages().size());
  EXPECT_FALSE(fs::exists(tree.work() / "brvidx10.log"));  // nothing was written
}

TEST_F(WindowTest, FailedStartUpCheckClosesTheWindow) {
  fs::remove_all(tree.datVer());
  auto w = window(false);
  // The signal is given in the constructor, but the close waits for the event loop, so the window
  // can still be shown before it goes.
  EXPECT_TRUE(w->closeSignalGiven());
  w->show();
  ASSERT_TRUE(waitFor([&] { return !w->isVisible(); }));
  ASSERT_EQ(1u, dialogs.messages().size());
  EXPECT_NE(std::string::npos, dialogs.messages()[0].text.find("Adresár aktuálnej databázy"));
}

TEST(DialogThreadTest, MessagesFromAnotherThreadAreRefused) {
  platform::ui::ScriptedDialogService dialogs;
  platform::ui::ScopedDialogService scoped(dialogs);
  // The thread is made inside the lambda, so that it belongs to the child process of the death
  // test.
  auto fromWorker = [] {
    std::thread t([] { platform::ui::showMessage(MessageKind::Error, "POZOR !"); });
    t.join();
  };
#ifdef NDEBUG
  bool refused = false;
  // The exception is caught in the thread itself: one that leaves a thread's function ends the
  // program.
  std::thread t([&] {
    try {
      platform::ui::showMessage(MessageKind::Error, "POZOR !");
    } catch (const platform::ui::DialogFromWrongThread&) {
      refused = true;
    }
  });
  t.join();
  EXPECT_TRUE(refused);
  (void)fromWorker;
#else
  EXPECT_DEATH(fromWorker(), "thread other than the UI thread");
#endif
  // A refused message leaves no entry in the service; in the debug build it was tried in the child
  // process, so the list here is empty too.
  EXPECT_TRUE(dialogs.messages().empty());
  platform::ui::showMessage(MessageKind::Plain, "Operácia je spustená!");  // its own thread
  ASSERT_EQ(1u, dialogs.messages().size());
  EXPECT_EQ("", dialogs.messages()[0].title);
}

}  // namespace
}  // namespace reindex
