#include "fenster/befehlsaufgaben.hpp"

#include <utility>

namespace kelvora::fenster {

void Befehlsaufgaben::starte(std::function<void()> arbeit) {
  std::lock_guard lock(mu_);
  aufgaben_.remove_if([](const Aufgabe& a) { return a.Fertig->load(); });
  auto fertig = std::make_shared<std::atomic<bool>>(false);
  aufgaben_.push_back(Aufgabe{std::jthread([arbeit = std::move(arbeit), fertig] {
                                arbeit();
                                fertig->store(true);
                              }),
                              fertig});
}

void Befehlsaufgaben::warteAufAlle() {
  // Joined outside the lock, so a task that starts another one still gets
  // in; that one is waited for in the next round.
  for (;;) {
    std::list<Aufgabe> alle;
    {
      std::lock_guard lock(mu_);
      alle.swap(aufgaben_);
    }
    if (alle.empty()) return;
    alle.clear();
  }
}

}  // namespace kelvora::fenster
