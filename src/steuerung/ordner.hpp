// The client folder: what the page shows about it, and choosing it.
#pragma once

#include "steuerung/befehl.hpp"

namespace kelvora::steuerung {

// "start": the view of the remembered folder.
Ausgang start(const Steuerung& s, Abbruch& abbruch, const kern::Kontext& ctx, kern::Lauf& lauf);
// "ordner_waehlen": asks the desktop for a folder and remembers a client folder.
Ausgang ordnerWaehlen(const Steuerung& s, Abbruch& abbruch, const kern::Kontext& ctx, kern::Lauf& lauf);

}  // namespace kelvora::steuerung
