#include "fenster/warteschlange.hpp"

#include <utility>

namespace kelvora::fenster {

void Warteschlange::stelle(std::function<void()> fn) {
  std::lock_guard sperre(mu_);
  liste_.push_back(std::move(fn));
}

void Warteschlange::abarbeiten() {
  std::vector<std::function<void()>> genommen;
  {
    std::lock_guard sperre(mu_);
    genommen.swap(liste_);
  }
  for (auto& fn : genommen) fn();
}

}  // namespace kelvora::fenster
