// Runs begun as the front ends begin them, for tests that drive the core.
#pragma once

#include <optional>
#include <utility>

#include "kern/grundlagen/kontext.hpp"
#include "kern/laeufe/lauf.hpp"
#include "kern/selbstupdate/selbstupdate.hpp"

namespace kelvora::test {

// The run of `a`, its settings read; throws when they cannot be read.
kern::Lauf beginne(kern::Ablauf a);
// An update as one run of its own: the report and the error.
std::pair<std::optional<kern::Bericht>, kern::Fehler> aktualisiere(kern::Ablauf a, const kern::Kontext& ctx);

// A self-update as one run of its own.
kern::Resultat<kern::PatcherBericht> aktualisierePatcher(kern::Ablauf a, const kern::Kontext& ctx,
                                                         const kern::SelbstUpdate& su);

}  // namespace kelvora::test
