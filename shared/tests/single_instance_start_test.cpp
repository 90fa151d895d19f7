/*
 * Exercises the start of a single-instance program in both halves: claiming the right to run, then
 * running the window with that claim. Claims that should see each other share one temporary
 * directory, where the socket and the lock file lie. A claim first asks a listening instance to
 * raise itself and only then tries the mutex, so the tests set up one obstacle or the other. The
 * run tests use the QApplication that already exists, through qApp.
 */
#include "shared/ui/single_instance_start.h"

#include <QTimer>

#include <gtest/gtest.h>

#include "platform/named_mutex.h"
#include "platform/tests/forked_holder.h"
#include "platform/tests/temp_dir.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/message_box_dialogs.h"
#include "platform/ui/single_instance.h"

namespace shared {
namespace {

using platform::testing::TempDir;

StartOptions optionsIn(const TempDir& dir) {
  StartOptions o;
  o.runtimeDirectory = dir.path();
  o.raiseTimeoutMs = 100;  // the test's own instance cannot answer while the test waits
  return o;
}

// Starts find each other by window class and mutex name, so a changed string would let a new start
// miss an instance that uses the former one.
TEST(SingleInstanceStartTest, TheProgramsIdentities) {
  EXPECT_EQ(kImportProgram.windowClass, "TfBrvnReinMain");
  EXPECT_EQ(kImportProgram.mutexName, "Trivax-Borvana-Rein");
  EXPECT_EQ(kImportProgram.applicationTitle, "Borvana - Import");
  EXPECT_EQ(kReindexProgram.windowClass, "TfBrvnIndexMain");
  EXPECT_EQ(kReindexProgram.mutexName, "Trivax-Brvn-Index");
  EXPECT_EQ(kReindexProgram.applicationTitle, "Borvana - Reindexácia");
}

TEST(SingleInstanceStartTest, FirstStartHoldsTheMutexAndASecondEndsSilently) {
  TempDir dir;
  InstanceClaim first = claimInstance(kImportProgram, optionsIn(dir));
  ASSERT_EQ(first.check, InstanceCheck::First);
  // Nothing listens on the socket here, so the raise request fails and the held mutex decides the
  // result.
  EXPECT_EQ(claimInstance(kImportProgram, optionsIn(dir)).check, InstanceCheck::AnotherHoldsMutex);
  EXPECT_EQ(claimInstance(kReindexProgram, optionsIn(dir)).check, InstanceCheck::First)
      << "the two programs do not exclude each other";
  // Destroying the mutex releases it although the claim object itself lives on.
  first.mutex.reset();
  EXPECT_EQ(claimInstance(kImportProgram, optionsIn(dir)).check, InstanceCheck::First);
}

TEST(SingleInstanceStartTest, MutexHeldByAnotherProcessEndsTheStart) {
  TempDir dir;
  const auto path = dir.path();
  platform::testing::ForkedHolder other([&] {
    std::error_code ec;
    // Static, so the mutex outlives the lambda; a local would release it on return, before the
    // test makes its claim.
    static std::optional<platform::NamedMutex> held;
    held = platform::NamedMutex::tryAcquire(kReindexProgram.mutexName, ec, path);
    return held.has_value();
  });
  ASSERT_TRUE(other.holding());
  EXPECT_EQ(claimInstance(kReindexProgram, optionsIn(dir)).check, InstanceCheck::AnotherHoldsMutex);
  other.release();
  EXPECT_EQ(claimInstance(kReindexProgram, optionsIn(dir)).check, InstanceCheck::First);
}

TEST(SingleInstanceStartTest, RunningInstanceIsRaisedAndNoMutexIsTaken) {
  TempDir dir;
  platform::ui::InstanceServer running(QString::fromStdString(kImportProgram.windowClass),
                                       dir.path());
  ASSERT_TRUE(running.listen());
  // The server lives in this same blocked thread and cannot confirm within the 100 ms, yet the
  // claim still counts as raised.
  const InstanceClaim claim = claimInstance(kImportProgram, optionsIn(dir));
  EXPECT_EQ(claim.check, InstanceCheck::RaisedRunningInstance);
  // The claim returns before it tries the mutex, so the running instance's own hold is never
  // contested.
  EXPECT_FALSE(claim.mutex);
}

TEST(SingleInstanceStartTest, RunCreatesTheWindowListensAndReleasesTheMutexAtTheEnd) {
  TempDir dir;
  const StartOptions options = optionsIn(dir);
  InstanceClaim claim = claimInstance(kReindexProgram, options);
  ASSERT_EQ(claim.check, InstanceCheck::First);

  std::vector<std::string> order;
  bool foundWhileRunning = false;
  bool messageBoxesWhileRunning = false;
  QWidget* created = nullptr;
  const int code = runInstance(
      *qApp, std::move(claim), kReindexProgram,
      [&] {
        auto window = std::make_unique<QWidget>();
        order.push_back("window");
        new QObject(window.get());  // the data module, after the window
        order.push_back("data module");
        created = window.get();
        // A zero timer fires only once the event loop runs, which is after the server listens and
        // the window is shown. The raw pointer is captured because the unique_ptr is moved out
        // when this lambda returns.
        QTimer::singleShot(0, window.get(), [&, w = window.get()] {
          foundWhileRunning = platform::ui::askRunningInstanceToRaise(
              QString::fromStdString(kReindexProgram.windowClass), options.runtimeDirectory,
              50);
          messageBoxesWhileRunning = dynamic_cast<platform::ui::MessageBoxDialogService*>(
                                         &platform::ui::dialogService()) != nullptr;
          EXPECT_TRUE(w->isVisible());
          // Closing the last window makes Qt leave the event loop with code 0, which the run
          // returns.
          w->close();
        });
        return window;
      },
      options);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(order, (std::vector<std::string>{"window", "data module"}));
  // Only tested for null: the run has already destroyed the window, so the pointer must not be
  // dereferenced.
  EXPECT_TRUE(created);
  EXPECT_TRUE(foundWhileRunning);
  EXPECT_TRUE(messageBoxesWhileRunning);
  EXPECT_EQ(QApplication::applicationName().toStdString(), "Borvana - Reindexácia");
  EXPECT_EQ(claimInstance(kReindexProgram, options).check, InstanceCheck::First)
      << "the mutex ends with the run";
  // The message box service is installed for the length of the run only, so the earlier one is
  // back.
  EXPECT_FALSE(dynamic_cast<platform::ui::MessageBoxDialogService*>(
      &platform::ui::dialogService()));
}

TEST(SingleInstanceStartTest, WindowClosingWhileShownEndsTheProgram) {
  TempDir dir;
  // Closes inside show(), so the window is no longer visible when the run checks it and the event
  // loop is skipped; entering it would hang this test.
  class ClosesOnShow : public QWidget {
    void showEvent(QShowEvent*) override { close(); }
  };
  const int code = runInstance(*qApp, claimInstance(kImportProgram, optionsIn(dir)),
                               kImportProgram, [] { return std::make_unique<ClosesOnShow>(); },
                               optionsIn(dir));
  EXPECT_EQ(code, 0);
}

}  // namespace
}  // namespace shared
