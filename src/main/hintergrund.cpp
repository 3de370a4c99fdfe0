#include "main/hintergrund.hpp"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "kern/selbstupdate.hpp"

namespace kelvora {

namespace {

// The previous process, which started this one, holds the lock and its own
// executable until it is done; these bounds give it about half a minute.
constexpr int versuche = 60;
constexpr auto pause = std::chrono::milliseconds(500);

std::atomic<int> laufende{0};

void versucheAufzuraeumen(const std::string& exe) {
  for (int i = 0; i < versuche; ++i) {
    if (kern::RaeumePatcherAuf(exe)) return;
    if (i + 1 < versuche) std::this_thread::sleep_for(pause);
  }
}

}  // namespace

void raeumeImHintergrundAuf(const std::string& exe) {
  if (exe.empty()) return;
  laufende.fetch_add(1);
  std::thread([pfad = exe]() mutable {
    versucheAufzuraeumen(pfad);
    // Nothing of this task may outlive the count that lets the process end normally.
    std::string().swap(pfad);
    laufende.fetch_sub(1);
  }).detach();
}

bool aufraeumenLaeuft() { return laufende.load() > 0; }

void beendeWennAufraeumenLaeuft(int code) {
  if (!aufraeumenLaeuft()) return;
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  std::_Exit(code);
}

}  // namespace kelvora
