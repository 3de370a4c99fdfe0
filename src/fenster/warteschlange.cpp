/*
 * A mutex-guarded queue of closures, each tagged with a rising number. stelle appends, schliessen
 * closes the queue and drops what waits, and abarbeiten runs closures one at a time outside the
 * lock.
 */
#include "fenster/warteschlange.hpp"

namespace kelvora::fenster {

void Warteschlange::stelle(std::function<void()> fn) {
  // Once closed, `fn` is dropped with this call, after the lock is released.
  std::lock_guard sperre(mu_);
  if (!geschlossen_) liste_.emplace_back(naechste_++, std::move(fn));
}

void Warteschlange::schliessen() {
  decltype(liste_) verworfen;
  {
    std::lock_guard sperre(mu_);
    geschlossen_ = true;
    verworfen.swap(liste_);
  }
}

void Warteschlange::abarbeiten() {
  std::uint64_t grenze = 0;
  {
    std::lock_guard sperre(mu_);
    // The cutoff is taken first: closures queued at or after it wait for the next drain.
    grenze = naechste_;
  }
  for (;;) {
    std::function<void()> fn;
    {
      std::lock_guard sperre(mu_);
      if (liste_.empty() || liste_.front().first >= grenze) return;
      fn = std::move(liste_.front().second);
      liste_.pop_front();
    }
    fn();
  }
}

}  // namespace kelvora::fenster
