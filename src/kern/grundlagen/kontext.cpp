/*
 * Keeps cancellation state that every copy of a Kontext shares through one Zustand, which holds
 * the reason, the deadline and weak links to derived contexts. Ending a state sets its reason once
 * under its mutex, wakes waiters, then ends each live child. Deadlines run on no timer: pruefe
 * ends the state when someone asks after the deadline has passed. ableiten copies the parent's
 * deadline and keeps the earlier one. It then registers the child, or gives it the parent's reason
 * at once if the parent already ended.
 */
#include "kern/grundlagen/kontext.hpp"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace kelvora::kern {

constinit const Sentinel ErrKontextAbgebrochen{"context canceled"};
constinit const Sentinel ErrKontextFrist{"context deadline exceeded"};

struct Kontext::Zustand {
  std::mutex Mu;
  std::condition_variable Cv;
  Fehler Grund;
  std::optional<Uhr::time_point> Frist;
  // Weak, so a parent never keeps a dropped child alive; expired entries are pruned when the next
  // child is derived.
  std::vector<std::weak_ptr<Zustand>> Kinder;

  // Sets the reason once and passes it on to every derived context.
  void beende(const Sentinel& warum) {
    std::vector<std::weak_ptr<Zustand>> weiter;
    {
      std::lock_guard lock(Mu);
      if (Grund) return;
      Grund = Fehler(warum);
      weiter.swap(Kinder);
    }
    Cv.notify_all();
    // Children are ended after the lock is released, so this code never holds two of these mutexes
    // at once.
    for (auto& k : weiter) {
      if (auto kind = k.lock()) kind->beende(warum);
    }
  }

  // The deadline is checked when asked, so no timer thread is needed.
  Fehler pruefe() {
    {
      std::lock_guard lock(Mu);
      if (Grund || !Frist || Uhr::now() < *Frist) return Grund;
    }
    beende(ErrKontextFrist);
    std::lock_guard lock(Mu);
    return Grund;
  }
};

Kontext Kontext::hintergrund() { return Kontext(std::make_shared<Zustand>()); }

Kontext Kontext::ableiten(std::optional<Uhr::time_point> frist) const {
  auto kind = std::make_shared<Zustand>();
  Fehler elternGrund = zustand_->pruefe();
  {
    std::lock_guard lock(zustand_->Mu);
    kind->Frist = zustand_->Frist;
    // Example: a parent deadline 10 s away and a frist 5 s away give 5 s; a frist 20 s away keeps
    // 10 s.
    if (frist && (!kind->Frist || *frist < *kind->Frist)) kind->Frist = frist;
    if (!elternGrund) {
      std::erase_if(zustand_->Kinder, [](const auto& w) { return w.expired(); });
      zustand_->Kinder.push_back(kind);
    }
  }
  if (elternGrund) kind->Grund = elternGrund;
  return Kontext(std::move(kind));
}

Kontext Kontext::mitAbbruch() const { return ableiten(std::nullopt); }
Kontext Kontext::mitFrist(Uhr::time_point frist) const { return ableiten(frist); }

void Kontext::abbrechen() const { zustand_->beende(ErrKontextAbgebrochen); }

Fehler Kontext::grund() const { return zustand_->pruefe(); }

std::optional<Kontext::Uhr::time_point> Kontext::frist() const {
  std::lock_guard lock(zustand_->Mu);
  return zustand_->Frist;
}

bool Kontext::warte(Uhr::duration dauer) const {
  const auto bis = Uhr::now() + dauer;
  {
    std::unique_lock lock(zustand_->Mu);
    const auto ende = zustand_->Frist ? std::min(bis, *zustand_->Frist) : bis;
    zustand_->Cv.wait_until(lock, ende, [&] { return static_cast<bool>(zustand_->Grund); });
  }
  return !beendet();
}

}  // namespace kelvora::kern
