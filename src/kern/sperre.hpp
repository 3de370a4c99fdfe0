// Run locks: one process at a time per client folder and per patcher folder.
#pragma once

#include <functional>
#include <string>

#include "kern/fehler.hpp"

namespace kelvora::kern {

// Releases a held lock; call exactly once on every way out of the guarded work.
using Frei = std::function<void()>;

Resultat<Frei> Sperre(const std::string& ordner);
Resultat<Frei> SperrePatcher(const std::string& ordner);
Resultat<Frei> sperre(const std::string& pfad);
bool istSperrFehler(const Fehler& err);

}  // namespace kelvora::kern
