#include "hilfe/xvfb.hpp"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "hilfe/kindergruppen.hpp"

extern char** environ;

namespace kelvora::test {

Xvfb::Xvfb(int breite, int hoehe) {
  int rohr[2];
  if (pipe(rohr) != 0) return;
  // Xvfb picks a free display itself and names it on the descriptor.
  const std::string fd = std::to_string(rohr[1]);
  const std::string bild = std::to_string(breite) + "x" + std::to_string(hoehe) + "x24";
  // Without -noreset the server resets whenever its last client leaves, and a
  // program that connects in that moment (a patcher restarting itself) loses
  // its display.
  std::vector<std::string> worte = {"Xvfb", "-displayfd", fd,    "-screen", "0",
                                    bild,   "-nolisten",  "tcp", "-noreset"};
  std::vector<char*> argv;
  for (auto& w : worte) argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  const int ergebnis = posix_spawnp(&pid_, "Xvfb", nullptr, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  close(rohr[1]);
  if (ergebnis != 0) {
    pid_ = -1;
    close(rohr[0]);
    return;
  }
  endeMitTestprogramm(pid_);
  std::string nummer;
  char c;
  while (read(rohr[0], &c, 1) == 1 && c != '\n') nummer += c;
  close(rohr[0]);
  if (!nummer.empty()) anzeige_ = ":" + nummer;
}

Xvfb::~Xvfb() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
  vergissGruppe(pid_);
}

}  // namespace kelvora::test
