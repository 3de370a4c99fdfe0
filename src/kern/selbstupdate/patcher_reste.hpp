// What a self-update leaves beside the executable until the next start (the
// previous version and, after a crash, a download), clearing it, and how a
// self-update and the start-up clean-up of the same process share the
// patcher-folder lock.
#pragma once

#include <string>

#include "kern/grundlagen/fehler.hpp"
#include "kern/spielordner/sperre.hpp"

namespace kelvora::kern {

// The clean-up at start: when something is left beside `exe`, take the
// patcher-folder lock and remove it.
Status RaeumePatcherAuf(const std::string& exe);
// The start-up clean-up of this very process, which may start a self-update
// of its own meanwhile: RaeumePatcherAuf, done at once when a self-update of
// this process has already cleared what was left beside `exe` (its previous
// version from then on stays until the next start).
Status RaeumeEigeneResteAuf(const std::string& exe);
// Whether the previous version or a download lies beside `exe`.
bool hatPatcherReste(const std::string& exe);
// Removes downloads (failures ignored) and the previous version beside `exe`.
Status raeumePatcherReste(const std::string& exe);

// The patcher-folder lock for a self-update: waits for an attempt of this
// process's clean-up under way, then takes the lock as SperrePatcher does.
Resultat<Frei> SperrePatcherFuerSelbstUpdate(const std::string& ordner);
// A self-update has cleared what was left beside `exe` (an absolute path):
// this process's start-up clean-up has nothing left to do there.
void merkeResteGeraeumt(const std::string& exe);

}  // namespace kelvora::kern
