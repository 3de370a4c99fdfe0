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
// Whether the start-up clean-up has something to remove beside `exe`: a
// download, or the previous version once the version at `exe` has answered
// its probe.
bool hatPatcherReste(const std::string& exe);
// Removes downloads (failures ignored), the previous version beside `exe`
// and the mark of an unprobed version: for a self-update, whose running
// version has shown that it works.
Status raeumePatcherReste(const std::string& exe);

// Marks the version at `exe` as not yet probed. Until the mark goes, the
// start-up clean-up keeps the previous version: a swap ended by a kill that
// cannot be caught may have left a new version there that does not work.
Status markiereUngeprueft(const std::string& exe);
// The version at `exe` answered its probe, or the previous one is back.
void entferneUngeprueft(const std::string& exe);

// The patcher-folder lock for a self-update: waits for an attempt of this
// process's clean-up under way, then takes the lock as SperrePatcher does.
Resultat<Frei> SperrePatcherFuerSelbstUpdate(const std::string& ordner);
// A self-update has cleared what was left beside `exe` (an absolute path):
// this process's start-up clean-up has nothing left to do there.
void merkeResteGeraeumt(const std::string& exe);

}  // namespace kelvora::kern
