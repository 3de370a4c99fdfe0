// How a self-update and the start-up clean-up of the same process share the
// patcher-folder lock (see patcher_reste.cpp).
#pragma once

#include <string>

#include "kern/grundlagen/fehler.hpp"
#include "kern/spielordner/sperre.hpp"

namespace kelvora::kern {

// The patcher-folder lock for a self-update: waits for an attempt of this
// process's clean-up under way, then takes the lock as SperrePatcher does.
Resultat<Frei> SperrePatcherFuerSelbstUpdate(const std::string& ordner);
// A self-update has cleared what was left beside `exe` (an absolute path):
// this process's start-up clean-up has nothing left to do there.
void merkeResteGeraeumt(const std::string& exe);

}  // namespace kelvora::kern
