// The update run: lock, repair, check, download, stage, install, check again.
#pragma once

#include <optional>
#include <utility>

#include "kern/grundlagen/fehler.hpp"
#include "kern/grundlagen/kontext.hpp"
#include "kern/laeufe/berichte.hpp"

namespace kelvora::kern {

class Lauf;

// Updates the run's folder; after a success the manifest's time is
// remembered in the run (not yet saved). No report when it fails before the
// first check.
[[nodiscard]] std::pair<std::optional<Bericht>, Fehler> aktualisiere(Lauf& lauf, const Kontext& ctx);

}  // namespace kelvora::kern
