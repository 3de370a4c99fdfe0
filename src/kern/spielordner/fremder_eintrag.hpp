// Names the patcher keeps beside the client files (backups, markers, the
// contents moved aside during a run, the lock) only ever hold regular files it
// made itself. A folder, a symbolic link or a device under such a name was put
// there by someone else; trusting it would let a run move, replace or delete
// files through it, so the run stops there and changes nothing.
#pragma once

#include <string>

#include "kern/grundlagen/fehler.hpp"
#include "kern/system/dateisystem.hpp"

namespace kelvora::kern {

// Typed data of the error for a foreign entry.
struct FremderEintrag {
  std::string Pfad;
  DateiArt Art = DateiArt::Sonstige;
};

// "<pfad> ist keine normale Datei, sondern eine Verknüpfung; …", carrying FremderEintrag.
Fehler fremderEintrag(const std::string& pfad, DateiArt art);

// Whether the patcher's own file `pfad` is there: a regular file is, nothing
// there is not, anything else is the foreign-entry error.
Resultat<bool> eigeneDateiDa(const std::string& pfad);

}  // namespace kelvora::kern
