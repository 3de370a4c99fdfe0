/*
 * Runs work in a forked child and kills it with SIGKILL at a chosen file change. The child hooks
 * the file primitives through `greifeEin`. When the hook sees step `schritt`, it writes a byte to
 * a pipe and pauses. The parent blocks on the pipe, then kills the child and checks how it ended.
 */
#include "hilfe/absturz.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "hilfe/primitive.hpp"

namespace kelvora::test {

bool toeteVorAenderung(int schritt, const std::function<void()>& arbeit) {
  // With steps counted from 1, `scheitert` = 0 matches no step, so no change fails.
  return toeteVorAenderung(schritt, 0, arbeit);
}

bool toeteVorAenderung(int schritt, int scheitert, const std::function<void()>& arbeit) {
  int rohr[2];
  if (pipe(rohr) != 0) throw std::runtime_error("pipe failed");
  pid_t kind = fork();
  if (kind < 0) throw std::runtime_error("fork failed");
  if (kind == 0) {
    close(rohr[0]);
    greifeEin([&](int n, std::string_view, const std::string&) {
      if (n == schritt) {
        // Tell the parent where we are and wait for the kill.
        (void)!write(rohr[1], "x", 1);
        // `pause` keeps the child from making that change until the parent's SIGKILL arrives.
        for (;;) pause();
      }
      return n == scheitert ? EIO : 0;
    });
    arbeit();
    // `_exit` leaves without running the exit handlers or flushing the stdio buffers that the
    // child inherited from the test process.
    _exit(0);
  }
  // The parent must close its write end so that `read` returns 0 once the child exits without
  // reaching the step. That gives `angehalten` false instead of blocking forever.
  close(rohr[1]);
  char zeichen;
  ssize_t gelesen;
  do {
    gelesen = read(rohr[0], &zeichen, 1);
  } while (gelesen < 0 && errno == EINTR);
  close(rohr[0]);
  bool angehalten = gelesen == 1;
  if (angehalten) kill(kind, SIGKILL);
  int status = 0;
  if (waitpid(kind, &status, 0) != kind) throw std::runtime_error("waitpid failed");
  if (angehalten && !(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)) {
    throw std::runtime_error("child not killed by SIGKILL");
  }
  if (!angehalten && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
    throw std::runtime_error("child failed");
  return angehalten;
}

}  // namespace kelvora::test
