// The game on Linux: "ovgame.exe" is a Windows program, started through Wine
// when the file is one (it begins with the "MZ" header), and run directly when
// it is a native program or a script. The game is started detached, in a
// session of its own, so it outlives the patcher and leaves no zombie behind.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "kern/laeufe/spielstart.hpp"
#include "kern/system/pfad.hpp"

extern char** environ;

namespace kelvora::kern {

namespace {

bool istWindowsProgramm(const std::string& programm) {
  char kopf[2] = {};
  const int fd = open(programm.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const ssize_t n = read(fd, kopf, sizeof kopf);
  close(fd);
  return n == 2 && kopf[0] == 'M' && kopf[1] == 'Z';
}

// The first executable regular file named `name` in the folders of PATH; "" when none.
std::string imSuchpfad(std::string_view name) {
  const char* suchpfad = std::getenv("PATH");
  if (suchpfad == nullptr) return "";
  for (std::string_view ordner : bestandteile(suchpfad, ":")) {
    const std::string kandidat = verbinde(ordner, name);
    struct stat info {};
    if (stat(kandidat.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(kandidat.c_str(), X_OK) == 0) {
      return kandidat;
    }
  }
  return "";
}

// Only async-signal-safe calls from here to exec: the patcher may have other threads.
[[noreturn]] void fuehreSpielAus(const char* programm, char* const argv[], const char* ordner, int leer,
                                 int meldung) {
  // The second fork leaves the game without a parent that could forget to wait for it.
  const pid_t enkel = setsid() < 0 ? -1 : fork();
  if (enkel > 0) _exit(0);
  if (enkel < 0) {
    const int e = errno;
    (void)!write(meldung, &e, sizeof e);
    _exit(127);
  }
  dup2(leer, 0);
  dup2(leer, 1);
  dup2(leer, 2);
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigaction(SIGPIPE, &standard, nullptr);
  sigset_t keine;
  sigemptyset(&keine);
  sigprocmask(SIG_SETMASK, &keine, nullptr);
  if (chdir(ordner) == 0) execve(programm, argv, environ);
  const int e = errno;
  (void)!write(meldung, &e, sizeof e);
  _exit(127);
}

}  // namespace

Status standardStarter(const Spielstart& s) {
  std::vector<std::string> argumente;
  if (istWindowsProgramm(s.Programm)) {
    const std::string wine = imSuchpfad("wine");
    if (wine.empty()) {
      return Fehler::neu(
          nameVon(s.Programm) +
          " ist ein Windows-Programm, und „wine“ wurde im Suchpfad (PATH) nicht gefunden; bitte "
          "Wine installieren");
    }
    argumente.push_back(wine);
  }
  argumente.push_back(s.Programm);
  argumente.insert(argumente.end(), s.Argumente.begin(), s.Argumente.end());
  std::vector<char*> argv;
  for (std::string& a : argumente) argv.push_back(a.data());
  argv.push_back(nullptr);

  const int leer = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (leer < 0) return ausSystemaufruf("open", "/dev/null");
  int rohr[2];
  if (pipe2(rohr, O_CLOEXEC) != 0) {
    close(leer);
    return ausSystemaufruf("pipe", s.Programm);
  }
  const pid_t kind = fork();
  if (kind == 0) fuehreSpielAus(argv[0], argv.data(), s.Ordner.c_str(), leer, rohr[1]);
  const int forkFehler = errno;
  close(rohr[1]);
  close(leer);
  if (kind < 0) {
    close(rohr[0]);
    return systemFehler("fork", s.Programm, forkFehler);
  }
  int status = 0;
  while (waitpid(kind, &status, 0) < 0 && errno == EINTR) {
  }
  // The pipe closes on a successful exec; otherwise it carries the errno.
  int nummer = 0;
  ssize_t n;
  while ((n = read(rohr[0], &nummer, sizeof nummer)) < 0 && errno == EINTR) {
  }
  close(rohr[0]);
  if (n == sizeof nummer)
    return systemFehler(WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "exec" : "fork", argumente.front(),
                        nummer);
  return ok();
}

}  // namespace kelvora::kern
