// Permission checks do not apply to root. A test run by root does the work whose permissions
// matter in a child process that has become the unprivileged user "nobody"; others do it
// themselves.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <stdexcept>

namespace platform::testing {

// Returns what `work` returned. Throws when root cannot become "nobody".
inline bool runAsUnprivilegedUser(const std::function<bool()>& work) {
  if (::geteuid() != 0) return work();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const bool dropped = ::setgid(65534) == 0 && ::setuid(65534) == 0;
    ::_exit(!dropped ? 2 : work() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) == 2)
    throw std::runtime_error("cannot run as an unprivileged user");
  return WEXITSTATUS(status) == 0;
}

}  // namespace platform::testing
