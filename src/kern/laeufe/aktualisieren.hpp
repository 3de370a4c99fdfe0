// The update run: lock, repair, check, download, stage, install, check again.
#pragma once

#include "kern/grundlagen/kontext.hpp"
#include "kern/laeufe/ablauf.hpp"
#include "kern/laeufe/berichte.hpp"
#include "kern/laeufe/laufeinstellungen.hpp"

namespace kelvora::kern {

// Updates the folder of `a`; after a success the manifest's time is
// remembered in `e` (not yet saved). No report when it fails before the
// first check; the installed release is left for the caller to record.
[[nodiscard]] Aktualisierung aktualisiere(const Ablauf& a, Laufeinstellungen& e, const Kontext& ctx);

}  // namespace kelvora::kern
