// Starting the new version on Linux as a process that belongs to nobody: it
// runs in a session of its own, so closing this patcher's terminal or window
// does not end it, and an intermediate child that ends at once hands it to
// init, so this process never has to reap it. A pipe closed on exec tells
// whether the start worked.
#include "kern/selbstupdate/neustart.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "kern/grundlagen/aufschub.hpp"

extern char** environ;

namespace kelvora::kern {

namespace {

// Between fork and exec only async-signal-safe calls: everything is prepared before.
[[noreturn]] void enkel(const char* exe, char* const* argv, int melden) {
  sigset_t keine;
  sigemptyset(&keine);
  sigprocmask(SIG_SETMASK, &keine, nullptr);
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigaction(SIGPIPE, &standard, nullptr);
  const int nichts = open("/dev/null", O_RDWR);
  if (nichts >= 0) {
    dup2(nichts, STDIN_FILENO);
    dup2(nichts, STDOUT_FILENO);
    dup2(nichts, STDERR_FILENO);
    if (nichts > STDERR_FILENO) close(nichts);
  }
  execve(exe, argv, environ);
  const int nummer = errno;
  (void)!write(melden, &nummer, sizeof nummer);
  _exit(127);
}

Status starteLosgeloest(const std::string& exe, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(exe.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  int rohr[2];
  if (pipe2(rohr, O_CLOEXEC) != 0) return ausSystemaufruf("pipe", exe);
  Aufschub lesendeWeg([&] { close(rohr[0]); });
  const pid_t kind = fork();
  if (kind < 0) {
    close(rohr[1]);
    return ausSystemaufruf("fork", exe);
  }
  if (kind == 0) {
    close(rohr[0]);
    setsid();
    const pid_t e = fork();
    if (e == 0) enkel(exe.c_str(), argv.data(), rohr[1]);
    if (e < 0) {
      const int nummer = errno;
      (void)!write(rohr[1], &nummer, sizeof nummer);
    }
    _exit(0);
  }
  close(rohr[1]);
  while (waitpid(kind, nullptr, 0) < 0 && errno == EINTR) {
  }
  // End of file: the grandchild's exec closed the last writing end.
  int nummer = 0;
  ssize_t n;
  do {
    n = read(rohr[0], &nummer, sizeof nummer);
  } while (n < 0 && errno == EINTR);
  if (n == static_cast<ssize_t>(sizeof nummer)) return systemFehler("fork/exec", exe, nummer);
  return ok();
}

}  // namespace

NeustartFn Neustarter(std::vector<std::string> args) {
  return [args = std::move(args)](const std::string& exe) { return starteLosgeloest(exe, args); };
}

}  // namespace kelvora::kern
