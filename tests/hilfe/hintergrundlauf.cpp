/*
 * Spawns a program in a process group of its own. It adds variables to the environment, reads
 * stdin from /dev/null and appends stdout and stderr to a file. warteAufEnde polls waitpid and
 * caches the exit code in code_, so the child is reaped only once. toete kills just the leader;
 * the destructor kills the whole group.
 */
#include "hilfe/hintergrundlauf.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

#include "hilfe/kindumgebung.hpp"

namespace kelvora::test {

Hintergrundlauf::Hintergrundlauf(const std::string& programm, const std::vector<std::string>& args,
                                 const std::map<std::string, std::string>& umgebung,
                                 const std::string& ausgabe) {
  Kindumgebung env(umgebung);
  // posix_spawn takes non-const char pointers; argv[0] is the full program path and the list ends
  // in a null pointer.
  std::vector<char*> argv = {const_cast<char*>(programm.c_str())};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  // Its output would only fill a pipe nobody reads.
  posix_spawn_file_actions_t aktionen;
  posix_spawn_file_actions_init(&aktionen);
  posix_spawn_file_actions_addopen(&aktionen, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&aktionen, 1, ausgabe.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  // stdout is opened first and then duplicated, so stderr lands in the same file.
  posix_spawn_file_actions_adddup2(&aktionen, 1, 2);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Signals handled as a player's desktop hands them on, whatever the test
  // runner set for itself.
  sigset_t standard;
  sigemptyset(&standard);
  for (const int s : {SIGINT, SIGHUP, SIGTERM, SIGQUIT, SIGPIPE}) sigaddset(&standard, s);
  sigset_t keine;
  sigemptyset(&keine);
  posix_spawnattr_setsigdefault(&attr, &standard);
  posix_spawnattr_setsigmask(&attr, &keine);
  // Without these flags the signal defaults, mask and group set above would be ignored.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  // Group 0 makes the child's pid its group id, which lets kill(-pid_) reach everything it starts.
  posix_spawnattr_setpgroup(&attr, 0);
  const int rc = posix_spawn(&pid_, programm.c_str(), &aktionen, &attr, argv.data(), env.zeiger());
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&aktionen);
  // posix_spawn returns an error number rather than setting errno.
  if (rc != 0) throw std::runtime_error("posix_spawn failed for " + programm);
}

Hintergrundlauf::~Hintergrundlauf() {
  // The whole group: whatever the program started goes with it.
  kill(-pid_, SIGKILL);
  // Once code_ is set, the child has already been reaped and must not be waited for again.
  if (!code_) waitpid(pid_, nullptr, 0);
}

std::optional<int> Hintergrundlauf::warteAufEnde(std::chrono::seconds frist) {
  const auto ende = std::chrono::steady_clock::now() + frist;
  while (!code_) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // Death by a signal is recorded as -1.
      code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    } else if (std::chrono::steady_clock::now() >= ende) {
      break;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  // Empty when the deadline passed first; a zero frist checks just once.
  return code_;
}

void Hintergrundlauf::toete() {
  if (code_) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  code_ = -1;
}

}  // namespace kelvora::test
