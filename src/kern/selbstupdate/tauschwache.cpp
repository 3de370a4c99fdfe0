/*
 * Notes end requests while a swap runs: a watcher thread polls the note every 10 ms and ends the
 * guard's context, and the destructor stops it, restores handling, then acts on any note.
 */
#include "kern/selbstupdate/tauschwache.hpp"

#include <atomic>
#include <chrono>

namespace kelvora::kern {

namespace {

// Lock-free, so a signal handler may set it.
std::atomic<int> endeWunsch{0};
static_assert(std::atomic<int>::is_always_lock_free);

constexpr auto WaechterPause = std::chrono::milliseconds(10);

}  // namespace

void merkeEndeWunsch(int wunsch) noexcept { endeWunsch.store(wunsch); }

Tauschwache::Tauschwache() : kontext_(Kontext::hintergrund().mitAbbruch()) {
  // Clears a note left from an earlier guard, so that it cannot end this guard's context at once.
  endeWunsch.store(0);
  halteEndeWuenscheFest();
  waechter_ = std::jthread([kontext = kontext_](const std::stop_token& halt) {
    while (!halt.stop_requested()) {
      if (endeWunsch.load() != 0) {
        kontext.abbrechen();
        return;
      }
      std::this_thread::sleep_for(WaechterPause);
    }
  });
}

Tauschwache::~Tauschwache() {
  waechter_.request_stop();
  waechter_.join();
  gibEndeWuenscheFrei();
  if (const int wunsch = endeWunsch.exchange(0); wunsch != 0) endeWieVerlangt(wunsch);
}

}  // namespace kelvora::kern
