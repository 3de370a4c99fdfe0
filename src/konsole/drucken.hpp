// The console's printed blocks: a check, what an installation or undo
// changed, and the offer of a newer patcher.
#pragma once

#include <optional>
#include <ostream>
#include <string_view>

#include "kern/echtheit/manifest.hpp"
#include "kern/laeufe/berichte.hpp"
#include "kern/spielordner/ergebnis.hpp"

namespace kelvora::konsole {

// The check block; `installiert` is the release remembered for this folder.
void druckePruefung(std::ostream& aus, const kern::Pruefung& p, std::string_view installiert);
// One line per kind of change that happened.
void druckeErgebnis(std::ostream& aus, const kern::Ergebnis& e);
// The line about a newer patcher, when one is offered.
void druckeAngebot(std::ostream& aus, const std::optional<kern::PatcherDatei>& angebot);

}  // namespace kelvora::konsole
