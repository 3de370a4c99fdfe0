// The guard on Linux: SIGINT, SIGHUP and SIGTERM are noted, and re-raised
// with their earlier handling once the swap is finished or undone.
#include <signal.h>
#include <unistd.h>

#include <array>

#include "kern/selbstupdate/tauschwache.hpp"

namespace kelvora::kern {

namespace {

constexpr std::array<int, 3> EndeSignale = {SIGINT, SIGHUP, SIGTERM};
// The handling each signal had before the guard, and whether the guard took it.
std::array<struct sigaction, EndeSignale.size()> vorher{};
std::array<bool, EndeSignale.size()> genommen{};

void notiere(int signal) { merkeEndeWunsch(signal); }

}  // namespace

void halteEndeWuenscheFest() {
  struct sigaction neu {};
  neu.sa_handler = &notiere;
  sigemptyset(&neu.sa_mask);
  // Interrupted calls go on: the waiting probe looks at the context anyway.
  neu.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < EndeSignale.size(); ++i) {
    sigaction(EndeSignale[i], nullptr, &vorher[i]);
    // A signal the process was told to ignore (nohup) ends nothing: it stays ignored.
    genommen[i] = vorher[i].sa_handler != SIG_IGN;
    if (genommen[i]) sigaction(EndeSignale[i], &neu, nullptr);
  }
}

void gibEndeWuenscheFrei() {
  for (std::size_t i = 0; i < EndeSignale.size(); ++i) {
    if (genommen[i]) sigaction(EndeSignale[i], &vorher[i], nullptr);
  }
}

void endeWieVerlangt(int wunsch) {
  // The handling from before the guard has its say: the default ends the
  // process by the signal, as the sender expects.
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  sigset_t nur;
  sigemptyset(&nur);
  sigaddset(&nur, wunsch);
  pthread_sigmask(SIG_UNBLOCK, &nur, nullptr);
  raise(wunsch);
  // A handler of the program's own came back: end as that signal would.
  sigaction(wunsch, &standard, nullptr);
  raise(wunsch);
  _exit(128 + wunsch);
}

}  // namespace kelvora::kern
