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
constexpr int Versuche = 60;
constexpr auto Pause = std::chrono::milliseconds(500);

// What the process end needs to know of the clean-up. Never destroyed: the
// clean-up thread may still look at it while the process ends.
struct Zustand {
  std::mutex Mu;
  std::condition_variable Cv;
  int Laufende = 0;    // clean-up threads not yet finished
  int ImVersuch = 0;   // of them, those inside an attempt
  int VorErstem = 0;   // of them, those before their first attempt
  bool Endet = false;  // the process ends: no attempt starts any more
};
Zustand& zustand() {
  static Zustand* z = new Zustand;
  return *z;
}

// One attempt, unless the process is ending; false when it did not succeed.
bool einVersuch(const std::string& exe, bool erster) {
  Zustand& z = zustand();
  {
    std::lock_guard lock(z.Mu);
    if (erster) --z.VorErstem;
    if (z.Endet) {
      z.Cv.notify_all();
      return false;
    }
    ++z.ImVersuch;
  }
  const bool erfolg = static_cast<bool>(kern::RaeumeEigeneResteAuf(exe));
  std::lock_guard lock(z.Mu);
  --z.ImVersuch;
  z.Cv.notify_all();
  return erfolg;
}

void raeumeAuf(const std::string& exe) {
  for (int i = 0; i < Versuche; ++i) {
    if (einVersuch(exe, i == 0)) return;
    if (i + 1 < Versuche) std::this_thread::sleep_for(Pause);
  }
}

}  // namespace

void raeumeImHintergrundAuf(const std::string& exe) {
  if (exe.empty()) return;
  Zustand& z = zustand();
  {
    std::lock_guard lock(z.Mu);
    ++z.Laufende;
    ++z.VorErstem;
  }
  std::thread([pfad = exe]() mutable {
    raeumeAuf(pfad);
    // Nothing of this thread may outlive the count that lets the process end normally.
    std::string().swap(pfad);
    Zustand& z = zustand();
    std::lock_guard lock(z.Mu);
    --z.Laufende;
    z.Cv.notify_all();
  }).detach();
}

bool aufraeumenLaeuft() {
  Zustand& z = zustand();
  std::lock_guard lock(z.Mu);
  return z.Laufende > 0;
}

void beendeWennAufraeumenLaeuft(int code) {
  Zustand& z = zustand();
  {
    std::unique_lock lock(z.Mu);
    z.Cv.wait(lock, [&z] { return z.ImVersuch == 0 && z.VorErstem == 0; });
    z.Endet = true;
    if (z.Laufende == 0) return;
  }
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  std::_Exit(code);
}

}  // namespace kelvora
