#include "main/hintergrund.hpp"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <thread>

#include "kern/selbstupdate/patcher_reste.hpp"
#include "kern/selbstupdate/selbstupdate.hpp"

namespace kelvora {

namespace {

// The previous process, which started this one, holds the lock and its own
// executable until it is done; these bounds give it about half a minute.
constexpr int versuche = 60;
constexpr auto pause = std::chrono::milliseconds(500);

// What the process end needs to know of the clean-up. Never destroyed: the
// clean-up thread may still look at it while the process ends.
struct Zustand {
  std::mutex mu;
  std::condition_variable cv;
  int laufende = 0;    // clean-up threads not yet finished
  int imVersuch = 0;   // of them, those inside an attempt
  int vorErstem = 0;   // of them, those before their first attempt
  bool endet = false;  // the process ends: no attempt starts any more
};
Zustand& zustand() {
  static Zustand* z = new Zustand;
  return *z;
}

// One attempt, unless the process is ending; false when it did not succeed.
bool einVersuch(const std::string& exe, bool erster) {
  Zustand& z = zustand();
  {
    std::lock_guard lock(z.mu);
    if (erster) --z.vorErstem;
    if (z.endet) {
      z.cv.notify_all();
      return false;
    }
    ++z.imVersuch;
  }
  const bool erfolg = static_cast<bool>(kern::RaeumeEigeneResteAuf(exe));
  std::lock_guard lock(z.mu);
  --z.imVersuch;
  z.cv.notify_all();
  return erfolg;
}

void raeumeAuf(const std::string& exe) {
  for (int i = 0; i < versuche; ++i) {
    if (einVersuch(exe, i == 0)) return;
    if (i + 1 < versuche) std::this_thread::sleep_for(pause);
  }
}

}  // namespace

void raeumeImHintergrundAuf(const std::string& exe) {
  if (exe.empty()) return;
  Zustand& z = zustand();
  {
    std::lock_guard lock(z.mu);
    ++z.laufende;
    ++z.vorErstem;
  }
  std::thread([pfad = exe]() mutable {
    raeumeAuf(pfad);
    // Nothing of this thread may outlive the count that lets the process end normally.
    std::string().swap(pfad);
    Zustand& z = zustand();
    std::lock_guard lock(z.mu);
    --z.laufende;
    z.cv.notify_all();
  }).detach();
}

bool aufraeumenLaeuft() {
  Zustand& z = zustand();
  std::lock_guard lock(z.mu);
  return z.laufende > 0;
}

void beendeWennAufraeumenLaeuft(int code) {
  Zustand& z = zustand();
  {
    std::unique_lock lock(z.mu);
    z.cv.wait(lock, [&z] { return z.imVersuch == 0 && z.vorErstem == 0; });
    z.endet = true;
    if (z.laufende == 0) return;
  }
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  std::_Exit(code);
}

}  // namespace kelvora
