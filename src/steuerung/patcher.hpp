// The patcher's self-update from the page.
#pragma once

#include "steuerung/befehl.hpp"

namespace kelvora::steuerung {

// "patcher_aktualisieren": swaps in the newer version the manifest offers and,
// when it was started, leaves the field to it.
Ausgang patcherAktualisieren(const Steuerung& s, Abbruch& abbruch, const kern::Kontext& ctx,
                             kern::Lauf& lauf);

}  // namespace kelvora::steuerung
