#include "tools/brvsql/terminal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

// libedit's readline interface
#include <editline/readline.h>

#include "tools/brvsql/secret_statements.h"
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

namespace {

// The lines of the statement being typed, held back from the history until it is whole: a
// statement that can carry a password never enters it, neither the list of this session nor
// the file.
class PendingHistory {
 public:
  void add(const char* line) {
    if (line[0] != '\0') lines_.emplace_back(line);
  }
  // The statement is whole (or the input ended): its lines go into the history unless together
  // they may hold a password.
  void settle() {
    std::string text;
    for (const std::string& line : lines_) text += line + '\n';
    if (!mayCarryPassword(text)) {
      for (const std::string& line : lines_) add_history(line.c_str());
    }
    lines_.clear();
  }

 private:
  std::vector<std::string> lines_;
};

// A history file written before statements with passwords were held back may hold such lines:
// they are dropped on reading, so that the file written at the end no longer has them. Each
// line is judged alone, as the statements they belonged to are no longer known.
void dropLinesWithPasswords() {
  std::vector<std::string> kept;
  bool dropped = false;
  for (int i = history_base; i < history_base + history_length; ++i) {
    const HIST_ENTRY* entry = history_get(i);
    if (!entry || !entry->line) continue;
    if (mayCarryPassword(entry->line)) {
      dropped = true;
    } else {
      kept.emplace_back(entry->line);
    }
  }
  if (!dropped) return;
  clear_history();
  for (const std::string& line : kept) add_history(line.c_str());
}

}  // namespace

void runInteractive(Shell& shell) {
  const std::filesystem::path history = historyFile();
  using_history();
  if (!history.empty()) read_history(history.c_str());
  dropLinesWithPasswords();
  PendingHistory pending;
  while (!shell.stopped()) {
    std::unique_ptr<char, decltype(&std::free)> line(
        readline(shell.inStatement() ? "   ...> " : "brvsql> "), &std::free);
    if (!line) {
      std::fputs("\n", stdout);
      break;
    }
    pending.add(line.get());
    shell.feedLine(line.get());
    // A line that ends one statement and begins the next keeps both pending together.
    if (!shell.inStatement()) pending.settle();
    std::fflush(stdout);
  }
  shell.endOfInput();
  pending.settle();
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
