// The probe of a new version on Linux: one child process in a process group of
// its own, so that a time-out ends it together with anything it started.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "kern/grundlagen/aufschub.hpp"
#include "kern/grundlagen/format.hpp"
#include "kern/selbstupdate/probe.hpp"
#include "kern/selbstupdate/selbstupdate.hpp"
#include "kern/system/pfad.hpp"

// Passed to posix_spawn so that the probe inherits this process's environment.
extern char** environ;

namespace kelvora::kern {

namespace {

// How the child ended, in the words a process runner commonly uses.
Status endeVon(int status) {
  // A normal exit with code 0 is the only success; for example, exit code 3 becomes "exit status
  // 3".
  if (WIFEXITED(status)) {
    if (WEXITSTATUS(status) == 0) return ok();
    return fehler("exit status %d", WEXITSTATUS(status));
  }
  if (WIFSIGNALED(status)) {
    std::string name = strsignal(WTERMSIG(status));
    // strsignal gives, for example, "Killed"; lowering the first letter makes the message read
    // "signal: killed".
    if (!name.empty()) name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
    return fehler("signal: %s", name);
  }
  return fehler("wait status %d", status);
}

Resultat<pid_t> starteProbe(const std::string& exe, int ausgabe) {
  posix_spawn_file_actions_t aktionen;
  posix_spawn_file_actions_init(&aktionen);
  Aufschub aktionenWeg([&] { posix_spawn_file_actions_destroy(&aktionen); });
  // Standard input comes from /dev/null, so a child that reads input sees end of file at once
  // instead of waiting.
  posix_spawn_file_actions_addopen(&aktionen, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&aktionen, ausgabe, STDOUT_FILENO);
  const std::string ordner = ordnerVon(exe);
  posix_spawn_file_actions_addchdir_np(&aktionen, ordner.c_str());

  posix_spawnattr_t attribute;
  posix_spawnattr_init(&attribute);
  Aufschub attributeWeg([&] { posix_spawnattr_destroy(&attribute); });
  sigset_t keine;
  sigemptyset(&keine);
  sigset_t standard;
  sigemptyset(&standard);
  sigaddset(&standard, SIGPIPE);
  // An empty signal mask and SIGPIPE set to its default undo whatever this process blocks or
  // ignores, which the child would otherwise inherit.
  posix_spawnattr_setsigmask(&attribute, &keine);
  posix_spawnattr_setsigdefault(&attribute, &standard);
  // A group of its own: one kill reaches the child and whatever it started.
  posix_spawnattr_setpgroup(&attribute, 0);
  posix_spawnattr_setflags(&attribute,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  const char* argv[] = {exe.c_str(), "--version", nullptr};
  pid_t pid = -1;
  const int rc =
      posix_spawn(&pid, exe.c_str(), &aktionen, &attribute, const_cast<char* const*>(argv), environ);
  if (rc != 0) return systemFehler("fork/exec", exe, rc);
  return pid;
}

}  // namespace

Resultat<std::string> probiere(const Kontext& ctx, const std::string& exe, std::chrono::nanoseconds frist) {
  const Kontext begrenzt = ctx.mitZeitlimit(frist);
  int rohr[2];
  if (pipe2(rohr, O_CLOEXEC) != 0) return ausSystemaufruf("pipe", exe);
  Aufschub lesendeWeg([&] { close(rohr[0]); });
  auto pid = starteProbe(exe, rohr[1]);
  // The parent's copy of the write end is closed at once; otherwise the read below would never see
  // end of file after the child exits.
  close(rohr[1]);
  if (!pid) return pid.error();

  std::string ausgabe;
  bool offen = true;
  int status = 0;
  bool beendet = false;
  while (!beendet) {
    if (begrenzt.beendet()) {
      // The negative pid addresses the whole process group set up in starteProbe, and the wait
      // then reaps the child so that it does not linger as a zombie.
      kill(-*pid, SIGKILL);
      while (waitpid(*pid, &status, 0) < 0 && errno == EINTR) {
      }
      return probeBeendet(ctx, begrenzt, frist);
    }
    if (offen) {
      pollfd p{rohr[0], POLLIN, 0};
      // The poll waits at most ProbeBlickAbstand, so the limit is checked again at least that
      // often.
      const int bereit = poll(&p, 1, millisekundenBis(begrenzt));
      if (bereit > 0) {
        char puffer[4096];
        const ssize_t n = read(rohr[0], puffer, sizeof puffer);
        if (n > 0) {
          // Once MaxProbeAntwort is reached, bytes are still read but none are appended, so the
          // pipe keeps draining and the child never blocks on it.
          ausgabe.append(puffer, std::min(static_cast<std::size_t>(n), MaxProbeAntwort - ausgabe.size()));
        } else if (n == 0 || errno != EINTR) {
          offen = false;
        }
      }
      continue;
    }
    // The output is complete; the child may still be busy ending.
    const pid_t r = waitpid(*pid, &status, WNOHANG);
    if (r == *pid) {
      beendet = true;
    } else if (r < 0 && errno != EINTR) {
      return ausSystemaufruf("wait", exe);
    } else {
      (void)begrenzt.warte(ProbeBlickAbstand);
    }
  }
  KELVORA_PRUEFE(endeVon(status));
  return ohneLeerraum(ausgabe);
}

}  // namespace kelvora::kern
