// brvsql on a pseudo-terminal, as an administrator types at it: the banner and prompt, a
// statement run when its ";" is typed, the continuation prompt, history (without the statements
// that carry a password), .help and .quit.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class TerminalSession {
 public:
  // Starts brvsql with `options` on `target` with a terminal of its own; its history lives in
  // `stateDir`.
  TerminalSession(const fs::path& target, const fs::path& stateDir,
                  std::vector<std::string> options = {}) {
    options.insert(options.begin(), BRVSQL_PATH);
    options.push_back(target.string());
    std::vector<char*> argv;
    for (std::string& o : options) argv.push_back(o.data());
    argv.push_back(nullptr);
    pid_ = forkpty(&master_, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
      setenv("XDG_STATE_HOME", stateDir.c_str(), 1);
      setenv("TERM", "xterm", 1);
      execv(BRVSQL_PATH, argv.data());
      _exit(127);
    }
  }
  ~TerminalSession() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  bool started() const { return pid_ > 0; }

  void type(const std::string& keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  // The line editor writes its prompt before it takes the terminal out of line mode; a control
  // key typed in between is taken by the terminal's own line discipline (Ctrl-D becomes a
  // pending end of line the editor then reads as an ordinary character). Keys that must reach
  // the editor wait until it reads them one by one.
  void waitUntilEditing() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    termios mode{};
    while (tcgetattr(master_, &mode) == 0 && (mode.c_lflag & ICANON)) {
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "the line editor never took the terminal";
        return;
      }
      usleep(10000);
    }
  }

  // Reads until the output since the last call holds `text` the `count`th time; returns that
  // output. Fails the test after a generous time (the machine may be busy).
  std::string waitFor(const std::string& text, int count = 1) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (occurrences(text) < count) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        ADD_FAILURE() << "no \"" << text << "\" in:\n" << pending_;
        break;
      }
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char buffer[4096];
      ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;  // the program has left
      pending_.append(buffer, static_cast<std::size_t>(n));
    }
    std::string seen = pending_;
    pending_.clear();
    return seen;
  }

  int exitStatus() {
    int status = 0;
    for (int i = 0; i < 600; ++i) {
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      // Drain the output so that the program never blocks on a full terminal.
      char buffer[4096];
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0 || read(master_, buffer, sizeof buffer) <= 0) usleep(100000);
    }
    ADD_FAILURE() << "brvsql did not leave";
    return -1;
  }

 private:
  int occurrences(const std::string& text) const {
    int n = 0;
    for (std::size_t at = pending_.find(text); at != std::string::npos;
         at = pending_.find(text, at + 1))
      ++n;
    return n;
  }

  int master_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  std::string pending_;
};

class BrvsqlTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    dir_ = fs::temp_directory_path() / ("brvsql-tty-" + std::to_string(random()));
    fs::create_directories(dir_ / "state");
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(BrvsqlTerminal, StatementsRunAsTheirSemicolonIsTypedWithHistoryHelpAndQuit) {
  TerminalSession s(dir_, dir_ / "state");
  ASSERT_TRUE(s.started());
  std::string banner = s.waitFor("brvsql> ");
  EXPECT_NE(banner.find("brvsql 1."), std::string::npos) << banner;
  EXPECT_NE(banner.find(dir_.string()), std::string::npos) << banner;

  // Nothing runs before the ";": the continuation prompt asks for the rest.
  s.type("SELECT 6 * 7\r");
  std::string open = s.waitFor("...> ");
  EXPECT_EQ(open.find("42"), std::string::npos) << open;
  s.type("AS answer;\r");
  std::string ran = s.waitFor("brvsql> ");
  EXPECT_NE(ran.find("answer\r\n42\r\n"), std::string::npos) << ran;

  // The up arrow brings the last line back; Enter runs it again.
  s.type("SELECT 'again' AS w;\r");
  s.waitFor("brvsql> ");
  s.type("\x1b[A\r");
  std::string recalled = s.waitFor("brvsql> ");
  EXPECT_NE(recalled.find("w\r\nagain\r\n"), std::string::npos) << recalled;

  s.type(".help\r");
  std::string help = s.waitFor("brvsql> ");
  EXPECT_NE(help.find(".schema [NAME]"), std::string::npos) << help;
  EXPECT_NE(help.find(".quit"), std::string::npos) << help;

  s.type("SELECT * FROM nowhere;\r");
  std::string failed = s.waitFor("brvsql> ");
  EXPECT_NE(failed.find("error "), std::string::npos) << failed;

  s.type(".quit\r");
  EXPECT_EQ(s.exitStatus(), 1);  // the session's status: one statement failed

  const fs::path historyFile = dir_ / "state" / "brvn" / "brvsql_history";
  std::ifstream history(historyFile);
  std::stringstream kept;
  kept << history.rdbuf();
  EXPECT_NE(kept.str().find("answer;"), std::string::npos) << kept.str();
  EXPECT_EQ(fs::status(historyFile).permissions() & (fs::perms::group_all | fs::perms::others_all),
            fs::perms::none);

  // The next session starts with that history: the up arrow brings back its last line.
  TerminalSession next(dir_, dir_ / "state");
  next.waitFor("brvsql> ");
  next.type("\x1b[A\r");
  EXPECT_EQ(next.exitStatus(), 0);
}

TEST_F(BrvsqlTerminal, StatementsThatCarryAPasswordStayOutOfTheHistory) {
  // A history of an earlier version, with a line that holds a password.
  fs::create_directories(dir_ / "state" / "brvn");
  std::ofstream(dir_ / "state" / "brvn" / "brvsql_history")
      << "_HiStOrY_V2_\nSELECT\\0401;\nPASSWORD\\040'Old-secret'\\040ENCRYPT\\040False;\n";
  TerminalSession s(dir_, dir_ / "state");
  ASSERT_TRUE(s.started());
  s.waitFor("brvsql> ");
  s.type("SELECT 'kept' AS k;\r");
  s.waitFor("brvsql> ");
  // Over two lines: the first names no password, the statement they make does.
  s.type("CREATE DATABASE \"" + (dir_ / "new" / "x.add").string() + "\"\r");
  s.waitFor("...> ");
  s.type("PASSWORD 'Hist-secret1' ENCRYPT False;\r");
  s.waitFor("brvsql> ");
  EXPECT_TRUE(fs::exists(dir_ / "new" / "x.add"));
  s.type("EXECUTE PROCEDURE sp_CreateUser('bob', 'Hist-secret2', '');\r");
  s.waitFor("brvsql> ");

  // Nor does the session itself keep them: the up arrow skips to the ordinary statement.
  s.type("\x1b[A\r");
  std::string recalled = s.waitFor("brvsql> ");
  EXPECT_NE(recalled.find("k\r\nkept\r\n"), std::string::npos) << recalled;
  EXPECT_EQ(recalled.find("Hist-secret"), std::string::npos) << recalled;
  s.type(".quit\r");
  s.exitStatus();

  std::ifstream history(dir_ / "state" / "brvn" / "brvsql_history");
  std::stringstream kept;
  kept << history.rdbuf();
  EXPECT_NE(kept.str().find("kept"), std::string::npos) << kept.str();
  EXPECT_NE(kept.str().find("SELECT\\0401;"), std::string::npos) << kept.str();
  EXPECT_EQ(kept.str().find("Old-secret"), std::string::npos) << kept.str();
  EXPECT_EQ(kept.str().find("Hist-secret"), std::string::npos) << kept.str();
  EXPECT_EQ(kept.str().find("x.add"), std::string::npos) << kept.str();
  EXPECT_EQ(kept.str().find("sp_CreateUser"), std::string::npos) << kept.str();
}

TEST_F(BrvsqlTerminal, EndOfInputLeavesWithTheSessionsStatus) {
  TerminalSession s(dir_, dir_ / "state");
  ASSERT_TRUE(s.started());
  s.waitFor("brvsql> ");
  s.type("SELECT 1 AS one;\r");
  s.waitFor("brvsql> ");
  s.waitUntilEditing();
  s.type("\x04");  // Ctrl-D at an empty prompt
  EXPECT_EQ(s.exitStatus(), 0);
}

TEST_F(BrvsqlTerminal, AsksForThePasswordOfAnotherUserWithoutEcho) {
  const fs::path dict = dir_ / "ORG" / "bvico.add";
  std::ofstream(dir_ / "make.sql") << "CREATE DATABASE \"" << dict.string()
                                   << "\" PASSWORD :AdminPassword ENCRYPT False;\n";
  std::ofstream(dir_ / "user.sql") << "EXECUTE PROCEDURE sp_CreateUser('bob', 'Bob-pw1', '');\n";
  const std::string brvsql = std::string(BRVSQL_PATH) + " ";
  ASSERT_EQ(std::system((brvsql + "'" + dir_.string() + "' '" + (dir_ / "make.sql").string() +
                         "' > /dev/null")
                            .c_str()),
            0);
  ASSERT_EQ(std::system((brvsql + "'" + dict.string() + "' '" + (dir_ / "user.sql").string() +
                         "' > /dev/null")
                            .c_str()),
            0);

  TerminalSession s(dict, dir_ / "state", {"--user", "bob"});
  ASSERT_TRUE(s.started());
  s.waitFor("Password of bob: ");
  s.type("Bob-pw1\r");
  std::string session = s.waitFor("brvsql> ");
  EXPECT_EQ(session.find("Bob-pw1"), std::string::npos) << "the password must not be echoed";
  EXPECT_NE(session.find("as bob"), std::string::npos) << session;
  s.type(".quit\r");
  EXPECT_EQ(s.exitStatus(), 0);
}

}  // namespace
