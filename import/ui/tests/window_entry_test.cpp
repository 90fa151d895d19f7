// The windowed start of brvimp10 is single-instance under its own names: a start while an
// instance runs brings that one's window to the front and ends, showing nothing.
#include <QProcess>
#include <QProcessEnvironment>

#include <optional>

#include <gtest/gtest.h>

#include "import/ui/tests/window_support.h"
#include "platform/named_mutex.h"
#include "platform/tests/temp_dir.h"
#include "platform/ui/single_instance.h"

namespace brvimp {
namespace {

using testing::waitUntil;

class ImportWindowEntryTest : public ::testing::Test {
 protected:
  // Starts brvimp10 without arguments (the window) in the test's runtime directory and
  // waits for it to end.
  void startProgram() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime_.path().string()));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    program_.setProcessEnvironment(environment);
    program_.setWorkingDirectory(QString::fromStdString(runtime_.path().string()));
    program_.start(BRVIMP10_PATH, {});
    ASSERT_TRUE(program_.waitForStarted(10000));
    ASSERT_TRUE(waitUntil([&] { return program_.state() == QProcess::NotRunning; }, 30000));
  }

  platform::testing::TempDir runtime_;
  QProcess program_;
};

TEST_F(ImportWindowEntryTest, AStartWhileAnInstanceRunsRaisesItsWindowAndEnds) {
  platform::ui::InstanceServer running("TfBrvnReinMain", runtime_.path());
  ASSERT_TRUE(running.listen());
  int raised = 0;
  QObject::connect(&running, &platform::ui::InstanceServer::raiseRequested, [&] { ++raised; });

  startProgram();
  EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program_.exitCode(), 2);
  EXPECT_EQ(raised, 1);
  EXPECT_TRUE(program_.readAllStandardOutput().isEmpty());
}

TEST_F(ImportWindowEntryTest, AStartWhileTheMutexIsHeldEndsWithoutAWord) {
  std::error_code ec;
  auto held = platform::NamedMutex::tryAcquire("Trivax-Borvana-Rein", ec, runtime_.path());
  ASSERT_TRUE(held) << ec.message();

  startProgram();
  EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program_.exitCode(), 2);
  EXPECT_TRUE(program_.readAllStandardOutput().isEmpty());
  EXPECT_TRUE(program_.readAllStandardError().isEmpty());
}

}  // namespace
}  // namespace brvimp
