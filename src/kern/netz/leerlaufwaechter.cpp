#include "kern/netz/leerlaufwaechter.hpp"

namespace kelvora::kern {

Leerlaufwaechter::Leerlaufwaechter(Kontext ctx, std::chrono::nanoseconds leer)
    : ctx_(std::move(ctx)), leer_(leer), frist_(std::chrono::steady_clock::now() + leer) {}

void Leerlaufwaechter::neustart() { frist_ = std::chrono::steady_clock::now() + leer_; }

void Leerlaufwaechter::pruefe() {
  if (ausgeloest_.load() || std::chrono::steady_clock::now() < frist_) return;
  ausgeloest_.store(true);
  ctx_.abbrechen();
}

}  // namespace kelvora::kern
