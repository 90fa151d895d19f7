#include "tools/brvsql/terminal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

// libedit's readline interface
#include <editline/readline.h>

#include "tools/brvsql/shell.h"

namespace brvsql {

std::optional<std::string> askPassword(const std::string& prompt) {
  int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct termios saved {};
  bool restore = ::tcgetattr(fd, &saved) == 0;
  if (restore) {
    struct termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ECHONL;
    ::tcsetattr(fd, TCSAFLUSH, &quiet);
  }
  if (::write(fd, prompt.data(), prompt.size()) < 0) {
    // Nothing to do: the answer is read all the same.
  }
  std::string answer;
  bool gotLine = false;
  for (char c; ::read(fd, &c, 1) == 1;) {
    if (c == '\n' || c == '\r') {
      gotLine = true;
      break;
    }
    answer += c;
  }
  if (restore) ::tcsetattr(fd, TCSAFLUSH, &saved);
  ::close(fd);
  if (!gotLine && answer.empty()) return std::nullopt;
  return answer;
}

std::filesystem::path historyFile() {
  namespace fs = std::filesystem;
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state && fs::path(state).is_absolute()) return fs::path(state) / "brvn" / "brvsql_history";
  const char* home = std::getenv("HOME");
  if (home && *home) return fs::path(home) / ".local" / "state" / "brvn" / "brvsql_history";
  return {};
}

void runInteractive(Shell& shell) {
  const std::filesystem::path history = historyFile();
  using_history();
  if (!history.empty()) read_history(history.c_str());
  while (!shell.stopped()) {
    std::unique_ptr<char, decltype(&std::free)> line(
        readline(shell.inStatement() ? "   ...> " : "brvsql> "), &std::free);
    if (!line) {
      std::fputs("\n", stdout);
      break;
    }
    if (line.get()[0] != '\0') add_history(line.get());
    shell.feedLine(line.get());
    std::fflush(stdout);
  }
  shell.endOfInput();
  if (history.empty()) return;
  std::error_code ignored;
  std::filesystem::create_directories(history.parent_path(), ignored);
  // Created for its owner alone, before anything is written into it.
  int fd = ::open(history.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd >= 0) {
    ::fchmod(fd, 0600);
    ::close(fd);
  }
  write_history(history.c_str());
}

}  // namespace brvsql
