// Undoing everything the patcher ever changed in a client folder.
#pragma once

#include <string>

#include "kern/grundlagen/fehler.hpp"
#include "kern/spielordner/ergebnis.hpp"

namespace kelvora::kern {

// Restores the state from before the patcher. Takes the client-folder lock.
// On an error the result lists what was already restored or deleted.
Teilergebnis<Ergebnis> Rueckgaengig(const std::string& ordner);

// Whether there is a backup or marker to undo.
bool HatSicherung(const std::string& ordner);

}  // namespace kelvora::kern
