#include "main/hintergrund.hpp"

#include <chrono>
#include <utility>

#include "kern/selbstupdate/patcher_reste.hpp"

namespace kelvora {

namespace {

// The previous process, which started this one, holds the lock and its own
// executable until it is done; these bounds give it about half a minute.
constexpr int Versuche = 60;
constexpr auto Pause = std::chrono::milliseconds(500);

}  // namespace

Hintergrundaufraeumen::Hintergrundaufraeumen(std::string exe) {
  if (exe.empty()) return;
  laeuft_.store(true);
  thread_ = std::jthread([this, exe = std::move(exe)](const std::stop_token& halt) {
    raeumeAuf(exe, halt);
    laeuft_.store(false);
  });
}

void Hintergrundaufraeumen::raeumeAuf(const std::string& exe, const std::stop_token& halt) {
  for (int i = 0; i < Versuche; ++i) {
    // The first attempt runs even when the process ends before it began.
    if (i > 0 && halt.stop_requested()) return;
    if (kern::RaeumeEigeneResteAuf(exe)) return;
    if (i + 1 == Versuche) return;
    // A stop request ends the pause at once.
    std::unique_lock lock(mu_);
    (void)pause_.wait_for(lock, halt, Pause, [] { return false; });
  }
}

}  // namespace kelvora
