#include "kern/grundlagen/kontext.hpp"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace kelvora::kern {

constinit const Sentinel ErrKontextAbgebrochen{"context canceled"};
constinit const Sentinel ErrKontextFrist{"context deadline exceeded"};

struct Kontext::Zustand {
  std::mutex mu;
  std::condition_variable cv;
  Fehler grund;
  std::optional<Uhr::time_point> frist;
  std::vector<std::weak_ptr<Zustand>> kinder;

  // Sets the reason once and passes it on to every derived context.
  void beende(const Sentinel& warum) {
    std::vector<std::weak_ptr<Zustand>> weiter;
    {
      std::lock_guard lock(mu);
      if (grund) return;
      grund = Fehler(warum);
      weiter.swap(kinder);
    }
    cv.notify_all();
    for (auto& k : weiter) {
      if (auto kind = k.lock()) kind->beende(warum);
    }
  }

  // The deadline is checked when asked, so no timer thread is needed.
  Fehler pruefe() {
    {
      std::lock_guard lock(mu);
      if (grund || !frist || Uhr::now() < *frist) return grund;
    }
    beende(ErrKontextFrist);
    std::lock_guard lock(mu);
    return grund;
  }
};

Kontext Kontext::hintergrund() { return Kontext(std::make_shared<Zustand>()); }

Kontext Kontext::ableiten(std::optional<Uhr::time_point> frist) const {
  auto kind = std::make_shared<Zustand>();
  Fehler elternGrund = zustand_->pruefe();
  {
    std::lock_guard lock(zustand_->mu);
    kind->frist = zustand_->frist;
    if (frist && (!kind->frist || *frist < *kind->frist)) kind->frist = frist;
    if (!elternGrund) {
      std::erase_if(zustand_->kinder, [](const auto& w) { return w.expired(); });
      zustand_->kinder.push_back(kind);
    }
  }
  if (elternGrund) kind->grund = elternGrund;
  return Kontext(std::move(kind));
}

Kontext Kontext::mitAbbruch() const { return ableiten(std::nullopt); }
Kontext Kontext::mitFrist(Uhr::time_point frist) const { return ableiten(frist); }

void Kontext::abbrechen() const { zustand_->beende(ErrKontextAbgebrochen); }

Fehler Kontext::grund() const { return zustand_->pruefe(); }

std::optional<Kontext::Uhr::time_point> Kontext::frist() const {
  std::lock_guard lock(zustand_->mu);
  return zustand_->frist;
}

bool Kontext::warte(Uhr::duration dauer) const {
  const auto bis = Uhr::now() + dauer;
  {
    std::unique_lock lock(zustand_->mu);
    const auto ende = zustand_->frist ? std::min(bis, *zustand_->frist) : bis;
    zustand_->cv.wait_until(lock, ende, [&] { return static_cast<bool>(zustand_->grund); });
  }
  return !beendet();
}

}  // namespace kelvora::kern
