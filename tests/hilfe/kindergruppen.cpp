#include "hilfe/kindergruppen.hpp"

#include <signal.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <mutex>

namespace kelvora::test {

namespace {

// A fixed table so that the signal handler reads it without allocating.
std::array<std::atomic<pid_t>, 16> gruppen{};

void alleBeenden() {
  for (auto& g : gruppen) {
    const pid_t p = g.exchange(0);
    if (p > 0) kill(-p, SIGKILL);
  }
}

void beiSignal(int signal) {
  alleBeenden();
  raise(signal);  // the handler was reset: the program now dies as it would have
}

void einmalEinrichten() {
  static std::once_flag einmal;
  std::call_once(einmal, [] {
    std::atexit(alleBeenden);
    struct sigaction aktion {};
    aktion.sa_handler = beiSignal;
    aktion.sa_flags = SA_RESETHAND;
    // Faults stay with the sanitizers, which end with an abort after their report.
    for (int s : {SIGABRT, SIGTERM, SIGINT}) sigaction(s, &aktion, nullptr);
  });
}

}  // namespace

void endeMitTestprogramm(pid_t gruppe) {
  einmalEinrichten();
  for (auto& g : gruppen) {
    pid_t frei = 0;
    if (g.compare_exchange_strong(frei, gruppe)) return;
  }
}

void vergissGruppe(pid_t gruppe) {
  for (auto& g : gruppen) {
    pid_t p = gruppe;
    g.compare_exchange_strong(p, 0);
  }
}

}  // namespace kelvora::test
