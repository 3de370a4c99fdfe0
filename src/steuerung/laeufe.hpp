// The commands that run the update core on the remembered client folder:
// check, update and game start.
#pragma once

#include "steuerung/befehl.hpp"

namespace kelvora::steuerung {

// "pruefen": checks the folder against the manifest.
Ausgang pruefen(const Steuerung& s, Abbruch& abbruch, const kern::Kontext& ctx, kern::Lauf& lauf);
// "spielen": starts the game.
Ausgang spielen(const Steuerung& s, Abbruch& abbruch, const kern::Kontext& ctx, kern::Lauf& lauf);
// "aktualisieren": brings the client files to the manifest's release.
Ausgang aktualisieren(const Steuerung& s, Abbruch& abbruch, const kern::Kontext& ctx, kern::Lauf& lauf);

}  // namespace kelvora::steuerung
