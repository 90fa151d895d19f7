/*
 * Covers what lets a program run only once: a named mutex kept as a lock file, the user's runtime
 * directory, and a socket through which a second start asks the running instance to raise its
 * window. Locks and sockets are made in a temporary directory of each test, so tests do not meet
 * each other's. Where a second process is needed, ChildProcess plays the "start" role, and its
 * exit code tells how that start ended.
 */
#include "platform/ui/single_instance.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include "platform/named_mutex.h"
#include "platform/runtime_dir.h"
#include "platform/tests/child_roles.h"
#include "platform/tests/temp_dir.h"

namespace platform {
namespace {

using testing::ChildProcess;

constexpr char kWindowClass[] = "TfBrvnTestMain";
constexpr char kMutex[] = "Trivax-Brvn-Test";

// Runs the event loop until the child ends (a running instance must answer while it waits).
int waitServingEvents(ChildProcess& child) {
  QElapsedTimer timer;
  timer.start();
  // A negative exit code means the child is still running. After 20 seconds serving stops and
  // finish() deals with the child.
  while (child.exitCodeIfEnded() < 0 && timer.elapsed() < 20000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return child.finish();
}

TEST(NamedMutexTest, OneHolderAtATimeAndReleasedWithItsHolder) {
  testing::TempDir dir;
  std::error_code ec;
  auto first = NamedMutex::tryAcquire(kMutex, ec, dir.path());
  ASSERT_TRUE(first) << ec.message();
  EXPECT_EQ(first->lockFile(), dir.path() / "Trivax-Brvn-Test.lock");
  // The lock keeps out a second holder even within one process, and the error says "try again" so
  // that callers can tell a held mutex from a real failure.
  EXPECT_FALSE(NamedMutex::tryAcquire(kMutex, ec, dir.path()));
  EXPECT_EQ(ec, std::errc::resource_unavailable_try_again);
  EXPECT_TRUE(NamedMutex::tryAcquire("Trivax-Other", ec, dir.path())) << "names are separate";
  first.reset();
  EXPECT_TRUE(NamedMutex::tryAcquire(kMutex, ec, dir.path()));
}

TEST(NamedMutexTest, NamesStayInsideTheirDirectory) {
  EXPECT_EQ(safeFileName("../../etc/passwd"), ".._.._etc_passwd");
  EXPECT_EQ(safeFileName("Trivax-Borvana-Rein"), "Trivax-Borvana-Rein");
  // Dots are normally kept, but ".." alone would name the parent directory, so its first dot is
  // replaced.
  EXPECT_EQ(safeFileName(".."), "_..");
  EXPECT_EQ(safeFileName(""), "_");
  // The accented letter is two bytes in UTF-8 and so gives two underscores.
  EXPECT_EQ(safeFileName("Borvana - Reindexácia"), "Borvana_-_Reindex__cia");
}

TEST(RuntimeDirectoryTest, PrivateDirectoryOfTheUser) {
  const auto dir = userRuntimeDirectory();
  ASSERT_TRUE(dir);
  struct stat st {};
  ASSERT_EQ(::stat(dir->c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, ::getuid());
  // The mask 022 picks the write bits of group and others; their read bits are not checked.
  EXPECT_EQ(st.st_mode & 022, 0u);
}

TEST(SingleInstanceTest, TwoProcessesRacingForTheMutexLeaveExactlyOneWinner) {
  // Who wins depends on scheduling, so the race is run several times, each in a fresh directory.
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    testing::TempDir dir;
    const std::vector<std::string> args = {"start", dir.path().string(), kWindowClass, kMutex};
    ChildProcess a(args), b(args);
    // The winner says so and holds the mutex; the loser ends without a word.
    const int winners = (a.readLine() == "won") + (b.readLine() == "won");
    EXPECT_EQ(winners, 1);
    const int codes[] = {a.finish(), b.finish()};
    // Each comparison adds 0 or 1, so the two sums demand one winner and one locked out, and leave
    // no room for a child that failed otherwise.
    EXPECT_EQ((codes[0] == testing::kChildWon) + (codes[1] == testing::kChildWon), 1);
    EXPECT_EQ((codes[0] == testing::kChildLockedOut) + (codes[1] == testing::kChildLockedOut), 1);
  }
}

TEST(SingleInstanceTest, SecondStartAsksTheRunningInstanceToRaiseItsWindow) {
  testing::TempDir dir;
  QWidget window;
  window.show();
  window.showMinimized();
  ui::InstanceServer server(kWindowClass, dir.path());
  server.setWindow(&window);
  ASSERT_TRUE(server.listen());
  int raised = 0;
  QObject::connect(&server, &ui::InstanceServer::raiseRequested, [&] { ++raised; });

  ChildProcess second({"start", dir.path().string(), kWindowClass, kMutex});
  EXPECT_EQ(waitServingEvents(second), testing::kChildRaisedOther);
  EXPECT_EQ(raised, 1);
  EXPECT_FALSE(window.isMinimized());
  EXPECT_TRUE(window.isVisible());
  // The second start took no mutex: it is still free for nobody is holding it.
  std::error_code ec;
  EXPECT_TRUE(NamedMutex::tryAcquire(kMutex, ec, dir.path()));
}

TEST(SingleInstanceTest, SocketLeftByACrashedInstanceIsNoInstance) {
  testing::TempDir dir;
  const std::string path = ui::instanceSocketPath(kWindowClass, dir.path()).toStdString();
  // A bound socket whose process is gone: the file stays, nobody listens.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The strict comparison leaves room for the terminating zero, which the zeroed addr already
  // holds.
  ASSERT_LT(path.size(), sizeof addr.sun_path);
  std::copy(path.begin(), path.end(), addr.sun_path);
  // Binding creates the socket file; without listen() a connection to it is refused.
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ::close(fd);

  EXPECT_FALSE(ui::askRunningInstanceToRaise(kWindowClass, dir.path(), 500));
  ui::InstanceServer server(kWindowClass, dir.path());
  EXPECT_TRUE(server.listen()) << "the stale socket file is replaced";
  EXPECT_TRUE(ui::askRunningInstanceToRaise(kWindowClass, dir.path(), 200));
}

}  // namespace
}  // namespace platform
