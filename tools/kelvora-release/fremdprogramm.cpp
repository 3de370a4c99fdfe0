/*
 * Runs an outside program found in PATH and collects what it prints. suche finds the executable,
 * and starte spawns it with standard input from /dev/null and both output streams into one pipe.
 * fuehreAusWennDa reads the pipe until end of file, keeping at most MaxAusgabe bytes. It then
 * waits for the child and records its exit code.
 */
#include "fremdprogramm.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "kern/grundlagen/aufschub.hpp"
#include "kern/grundlagen/format.hpp"

extern char** environ;

namespace kelvora::release {

namespace {

// The first executable file named `programm` in the folders of PATH.
std::optional<std::string> suche(const std::string& programm) {
  const char* pfad = std::getenv("PATH");
  // An unset PATH falls back to "/usr/bin:/bin".
  std::string_view rest = pfad == nullptr ? "/usr/bin:/bin" : pfad;
  while (true) {
    const std::size_t ende = rest.find(':');
    std::string ordner(rest.substr(0, ende));
    // An empty PATH entry, as in "a::b" or a leading ':', means the current folder.
    if (ordner.empty()) ordner = ".";
    const std::string kandidat = ordner + "/" + programm;
    if (access(kandidat.c_str(), X_OK) == 0) return kandidat;
    if (ende == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(ende + 1);
  }
}

kern::Resultat<pid_t> starte(const std::string& exe, const std::vector<std::string>& args, int ausgabe) {
  posix_spawn_file_actions_t aktionen;
  posix_spawn_file_actions_init(&aktionen);
  kern::Aufschub aktionenWeg([&] { posix_spawn_file_actions_destroy(&aktionen); });
  posix_spawn_file_actions_addopen(&aktionen, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // Standard output and standard error share the write end of the pipe, so the text arrives in one
  // stream in the order it was written.
  posix_spawn_file_actions_adddup2(&aktionen, ausgabe, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&aktionen, ausgabe, STDERR_FILENO);
  std::vector<char*> argv = {const_cast<char*>(exe.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawn returns its error number instead of setting errno, so rc is passed on directly.
  const int rc = posix_spawn(&pid, exe.c_str(), &aktionen, nullptr, argv.data(), environ);
  if (rc != 0) return kern::systemFehler("fork/exec", exe, rc);
  return pid;
}

}  // namespace

std::optional<kern::Resultat<Ausgang>> fuehreAusWennDa(const std::string& programm,
                                                       const std::vector<std::string>& args) {
  const std::optional<std::string> exe = suche(programm);
  if (!exe) return std::nullopt;
  int rohr[2];
  // O_CLOEXEC keeps the pipe's original descriptors out of the child; only the copies made by dup2
  // on 1 and 2 stay open in it.
  if (pipe2(rohr, O_CLOEXEC) != 0) return kern::Resultat<Ausgang>(kern::ausSystemaufruf("pipe", *exe));
  kern::Aufschub lesendeWeg([&] { close(rohr[0]); });
  const kern::Resultat<pid_t> pid = starte(*exe, args, rohr[1]);
  // The parent closes its write end at once. Otherwise read would never see end of file, because
  // the parent would still hold a writer.
  close(rohr[1]);
  if (!pid) return kern::Resultat<Ausgang>(pid.error());
  Ausgang ausgang;
  char puffer[4096];
  for (ssize_t n; (n = read(rohr[0], puffer, sizeof puffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    // A read error stops the reading, but the child is still waited for below.
    if (n < 0) break;
    // Once the cap is reached, min yields 0 and further output is read and dropped, so the child
    // never blocks on a full pipe.
    ausgang.Ausgabe.append(puffer,
                           std::min(static_cast<std::size_t>(n), MaxAusgabe - ausgang.Ausgabe.size()));
  }
  int status = 0;
  // waitpid is retried when a signal interrupts it.
  while (waitpid(*pid, &status, 0) < 0) {
    if (errno != EINTR) return kern::Resultat<Ausgang>(kern::ausSystemaufruf("wait", *exe));
  }
  // A child ended by a signal keeps Code at -1.
  if (WIFEXITED(status)) ausgang.Code = WEXITSTATUS(status);
  return kern::Resultat<Ausgang>(std::move(ausgang));
}

}  // namespace kelvora::release
