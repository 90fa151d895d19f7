// A child process that takes hold of something (a lock, usually), tells the parent it has,
// and keeps it until the parent lets go of it. Used by tests that need a real second process.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <stdexcept>

namespace platform::testing {

class ForkedHolder {
 public:
  // Runs `take` in a forked child; the child reports its result (true = holding) and then
  // waits until release() or destruction. Only async-signal-safe work belongs in `take`
  // (open, flock, fcntl): the parent may have other threads.
  explicit ForkedHolder(const std::function<bool()>& take) {
    int ready[2], go[2];
    if (::pipe(ready) != 0 || ::pipe(go) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(go[1]);
      const char ok = take() ? '1' : '0';
      (void)!::write(ready[1], &ok, 1);
      char c;
      (void)!::read(go[0], &c, 1);  // returns at EOF when the parent closes its end
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(go[0]);
    release_fd_ = go[1];
    char ok = '0';
    holding_ = ::read(ready[0], &ok, 1) == 1 && ok == '1';
    ::close(ready[0]);
  }

  ForkedHolder(const ForkedHolder&) = delete;
  ForkedHolder& operator=(const ForkedHolder&) = delete;
  ~ForkedHolder() { release(); }

  bool holding() const { return holding_; }

  // Ends the child and waits for it, so whatever it held is released on return.
  void release() {
    if (pid_ <= 0) return;
    ::close(release_fd_);
    int status;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int release_fd_ = -1;
  bool holding_ = false;
};

}  // namespace platform::testing
