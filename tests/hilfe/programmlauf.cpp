/*
 * Runs programs to completion with their output captured in anonymous memory files, and chooses
 * between the Linux patcher and the Windows build under Wine from environment variables. It also
 * translates paths and addresses into what the Windows build expects, and converts what a terminal
 * drew into plain text.
 */
#include "hilfe/programmlauf.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <utility>

extern char** environ;

namespace kelvora::test {

namespace {

// The child's writes moved the shared file offset to the end, so reading starts again from 0.
std::string leseAlles(int fd) {
  std::string inhalt;
  lseek(fd, 0, SEEK_SET);
  char puffer[4096];
  ssize_t n;
  while ((n = read(fd, puffer, sizeof puffer)) > 0) inhalt.append(puffer, static_cast<std::size_t>(n));
  return inhalt;
}

// Starts `programm` with standard input from /dev/null and its output on
// `aus` and `fehler`, in `ordner` unless that is empty.
pid_t starte(const std::string& programm, const std::vector<std::string>& args, int aus, int fehler,
             const std::filesystem::path& ordner = {}) {
  // Standard input comes from /dev/null so that a program waiting for input ends instead of
  // blocking.
  posix_spawn_file_actions_t aktionen;
  posix_spawn_file_actions_init(&aktionen);
  posix_spawn_file_actions_addopen(&aktionen, 0, "/dev/null", O_RDONLY, 0);
  // The duplicates on 1 and 2 do not carry close-on-exec, so the child keeps them while the memfd
  // originals close at exec.
  posix_spawn_file_actions_adddup2(&aktionen, aus, 1);
  posix_spawn_file_actions_adddup2(&aktionen, fehler, 2);
  if (!ordner.empty()) posix_spawn_file_actions_addchdir_np(&aktionen, ordner.c_str());

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(programm.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  pid_t pid = 0;
  int rc = posix_spawn(&pid, programm.c_str(), &aktionen, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&aktionen);
  if (rc != 0) throw std::runtime_error("posix_spawn failed for " + programm);
  return pid;
}

}  // namespace

Lauf fuehreAus(const std::string& programm, const std::vector<std::string>& args,
               const std::filesystem::path& ordner) {
  // Memory files have no size limit of a pipe buffer, so waiting for the child before reading
  // cannot deadlock on full output.
  int aus = memfd_create("aus", MFD_CLOEXEC);
  int fehler = memfd_create("fehler", MFD_CLOEXEC);
  if (aus < 0 || fehler < 0) throw std::runtime_error("memfd_create failed");
  const pid_t pid = starte(programm, args, aus, fehler, ordner);

  int status = 0;
  // Retries only when a signal interrupts the wait.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  Lauf lauf;
  // A child killed by a signal is reported as -1.
  lauf.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  lauf.aus = leseAlles(aus);
  lauf.fehler = leseAlles(fehler);
  close(aus);
  close(fehler);
  return lauf;
}

namespace {
std::string umgebung(const char* name) {
  const char* wert = std::getenv(name);
  return wert == nullptr ? std::string() : std::string(wert);
}
}  // namespace

bool windowsPatcher() { return !umgebung("KELVORA_TEST_WINDOWS_PATCHER").empty(); }

Lauf fuehrePatcherAus(const std::string& linuxExe, const std::vector<std::string>& args) {
  // With KELVORA_TEST_WINDOWS_PATCHER set, the given Linux path is ignored and the Windows build
  // runs instead.
  return fuehreExeAus(windowsPatcher() ? umgebung("KELVORA_TEST_WINDOWS_PATCHER") : linuxExe, args);
}

std::pair<std::string, std::vector<std::string>> exeAufruf(const std::string& exe,
                                                           const std::vector<std::string>& args) {
  if (!windowsPatcher()) return {exe, args};
  std::vector<std::string> mitExe = {exe};
  mitExe.insert(mitExe.end(), args.begin(), args.end());
  // Wine is the program, and the executable is its first argument.
  return {umgebung("KELVORA_TEST_WINE"), mitExe};
}

Lauf fuehreExeAus(const std::string& exe, const std::vector<std::string>& args) {
  const auto [programm, argumente] = exeAufruf(exe, args);
  return fuehreAus(programm, argumente);
}

std::string windowsAttrappe(std::string_view name) {
  const std::string ordner = umgebung("KELVORA_TEST_WINDOWS_ATTRAPPEN");
  if (ordner.empty()) throw std::runtime_error("KELVORA_TEST_WINDOWS_ATTRAPPEN is not set");
  return (std::filesystem::path(ordner) / (std::string(name) + ".exe")).string();
}

std::string patcherPfad(const std::filesystem::path& pfad) {
  if (!windowsPatcher()) return pfad.string();
  // For example, /tmp/a/../b becomes Z:\tmp\b.
  std::string windows = "Z:" + std::filesystem::absolute(pfad).lexically_normal().string();
  for (char& c : windows) {
    if (c == '/') c = '\\';
  }
  return windows;
}

std::string terminalText(std::string_view gezeichnet) {
  std::string text;
  for (std::size_t i = 0; i < gezeichnet.size(); ++i) {
    const char c = gezeichnet[i];
    if (c == '\r') continue;
    // A lone ESC at the very end is kept as an ordinary character.
    if (c != '\x1b' || i + 1 >= gezeichnet.size()) {
      text += c;
      continue;
    }
    if (gezeichnet[i + 1] == ']') {  // a title: up to BEL or ESC backslash
      // An OSC title that has no terminator drops everything from the ESC to the end.
      const std::size_t ende = gezeichnet.find_first_of("\a\x1b", i + 2);
      if (ende == std::string_view::npos) break;
      // ESC backslash ends the title one character after the ESC.
      i = gezeichnet[ende] == '\a' ? ende : ende + 1;
      continue;
    }
    // A control sequence: parameters, then one final letter. Only a step to
    // the right leaves a visible trace, as blanks.
    std::size_t j = i + 1;
    if (gezeichnet[j] == '[') ++j;
    std::string parameter;
    while (j < gezeichnet.size() && !std::isalpha(static_cast<unsigned char>(gezeichnet[j])))
      parameter += gezeichnet[j++];
    // Only "ESC [ n C" turns into blanks: "\x1b[3C" gives three, and "\x1b[C" gives one. Other
    // sequences vanish.
    if (j < gezeichnet.size() && gezeichnet[j] == 'C' && gezeichnet[i + 1] == '[')
      text.append(parameter.empty() ? 1 : std::stoul(parameter), ' ');
    i = j;
  }
  return text;
}

std::string shellWort(std::string_view text) {
  std::string wort = "'";
  // Each quote closes the string, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
  for (const char c : text) wort += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return wort + "'";
}

std::string patcherAdresse(std::string adresse) {
  if (!windowsPatcher()) return adresse;
  if (const auto stelle = adresse.find("127.0.0.1"); stelle != std::string::npos)
    adresse.replace(stelle, 9, "localhost");
  return adresse;
}

}  // namespace kelvora::test
