/*
 * Runs the test executable a second time so that tests can watch two real processes compete.
 * ChildProcess starts it with "--child" ahead of the role arguments, and runChildRole picks the
 * role by name. The child reports through its standard output and exit code, and the parent ends
 * it by closing its standard input.
 */
#include "platform/tests/child_roles.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "platform/executable.h"
#include "platform/named_mutex.h"
#include "platform/ui/single_instance.h"

extern char** environ;

namespace platform::testing {
namespace {

int singleInstanceStart(int argc, char** argv) {
  if (argc != 4) return kChildBadUsage;
  const std::filesystem::path dir = argv[1];
  if (ui::askRunningInstanceToRaise(QString::fromUtf8(argv[2]), dir)) return kChildRaisedOther;
  std::error_code ec;
  auto mutex = NamedMutex::tryAcquire(argv[3], ec, dir);
  if (!mutex) return kChildLockedOut;
  std::printf("won\n");
  // Output to a pipe is buffered; unflushed, the parent would wait for "won" while the child waits
  // for its input to end.
  std::fflush(stdout);
  char c;
  while (::read(STDIN_FILENO, &c, 1) > 0) {
  }
  return kChildWon;
}

}  // namespace

int runChildRole(int argc, char** argv) {
  if (argc >= 1 && std::strcmp(argv[0], "start") == 0) return singleInstanceStart(argc, argv);
  return kChildBadUsage;
}

ChildProcess::ChildProcess(const std::vector<std::string>& roleArgs) {
  int in[2], out[2];
  // Close-on-exec keeps the parent's ends out of the child, while the dup2 copies stay open. A
  // child that inherited the write end of its own input would never see that input end.
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe");
  const std::string exe = currentExecutablePath().string();
  std::vector<std::string> args = {exe, "--child"};
  args.insert(args.end(), roleArgs.begin(), roleArgs.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  pid_t pid;
  const int rc = ::posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  toChild_ = in[1];
  fromChild_ = out[0];
  if (rc != 0) throw std::runtime_error("posix_spawn");
  pid_ = pid;
}

ChildProcess::~ChildProcess() { finish(); }

std::string ChildProcess::readLine() {
  std::string line;
  char c;
  while (::read(fromChild_, &c, 1) == 1 && c != '\n') line += c;
  return line;
}

int ChildProcess::exitCodeIfEnded() {
  if (pid_ > 0) {
    int status;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      // Death by a signal is reported as in a shell: SIGKILL (9) gives 137.
      exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      pid_ = -1;
    }
  }
  return exitCode_;
}

int ChildProcess::finish() {
  // Closed before waiting, because the "start" role runs until its input ends. The exchange with
  // -1 makes a second call, such as the destructor's, harmless.
  if (toChild_ >= 0) ::close(std::exchange(toChild_, -1));
  if (pid_ > 0) {
    int status;
    ::waitpid(pid_, &status, 0);
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    pid_ = -1;
  }
  if (fromChild_ >= 0) ::close(std::exchange(fromChild_, -1));
  return exitCode_;
}

}  // namespace platform::testing
