// Cancellation with deadlines, in the manner of Go's context: a Kontext can be
// derived, a child ends when its parent ends, and it says why it ended.
#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "kern/grundlagen/fehler.hpp"

namespace kelvora::kern {

// Why a context ended: cancelled by its owner, or its deadline passed.
extern const Sentinel ErrKontextAbgebrochen;  // "context canceled"
extern const Sentinel ErrKontextFrist;        // "context deadline exceeded"

class Kontext {
 public:
  using Uhr = std::chrono::steady_clock;

  // A context that never ends.
  static Kontext hintergrund();

  // A child that ends when `abbrechen()` is called on it or the parent ends.
  Kontext mitAbbruch() const;
  // A child that also ends at `frist` (the earlier of it and the parent's).
  Kontext mitFrist(Uhr::time_point frist) const;
  Kontext mitZeitlimit(Uhr::duration dauer) const { return mitFrist(Uhr::now() + dauer); }

  // Ends this context and every context derived from it. Safe from any thread;
  // only the first call sets the reason.
  void abbrechen() const;

  bool beendet() const { return static_cast<bool>(grund()); }
  // Empty while running; ErrKontextAbgebrochen or ErrKontextFrist once ended.
  Fehler grund() const;
  // The deadline in force, if any.
  std::optional<Uhr::time_point> frist() const;

  // Sleeps for `dauer` or until the context ends; false when it ended.
  bool warte(Uhr::duration dauer) const;

 private:
  struct Zustand;
  explicit Kontext(std::shared_ptr<Zustand> z) : zustand_(std::move(z)) {}
  Kontext ableiten(std::optional<Uhr::time_point> frist) const;

  std::shared_ptr<Zustand> zustand_;
};

}  // namespace kelvora::kern
