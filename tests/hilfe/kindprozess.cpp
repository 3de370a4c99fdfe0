#include "hilfe/kindprozess.hpp"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "kern/system/dateisystem.hpp"

namespace kelvora::test {

namespace {

constexpr std::string_view keinWechselPraefix = "\x01kein Benutzerwechsel: ";

}  // namespace

Kind::Kind(std::function<std::string()> arbeit) {
  int rohr[2];
  if (pipe2(rohr, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    close(rohr[0]);
    std::string text;
    try {
      text = arbeit();
    } catch (const std::exception& e) {
      text = std::string("exception: ") + e.what();
    }
    // The parent sees a short answer if the pipe fails; nothing else to do here.
    (void)kern::schreibeAlles(rohr[1], text, "pipe");
    // No destructors, no gtest teardown, no exit handlers of the parent's state.
    _exit(0);
  }
  close(rohr[1]);
  lesen_ = rohr[0];
}

Kind::~Kind() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (lesen_ >= 0) close(lesen_);
}

std::string Kind::antwort() {
  std::string text;
  char puffer[4096];
  for (;;) {
    const ssize_t n = read(lesen_, puffer, sizeof puffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(puffer, static_cast<std::size_t>(n));
  }
  if (pid_ > 0) {
    while (waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }
  return text;
}

std::expected<std::string, std::string> alsUnprivilegiert(std::function<std::string()> arbeit) {
  // The test's folders belong to the user running it, and their owner keeps the
  // rights the test takes away from everyone else; only root can step aside.
  if (geteuid() != 0) return std::unexpected("only root can act as a user other than the folders' owner");
  Kind kind([&arbeit]() -> std::string {
    constexpr uid_t niemand = 65534;
    if (setgroups(0, nullptr) != 0 || setgid(niemand) != 0 || setuid(niemand) != 0) {
      return std::string(keinWechselPraefix) + "setuid(65534) refused: " + std::to_string(errno);
    }
    return arbeit();
  });
  std::string text = kind.antwort();
  if (text.starts_with(keinWechselPraefix)) return std::unexpected(text.substr(keinWechselPraefix.size()));
  return text;
}

}  // namespace kelvora::test
