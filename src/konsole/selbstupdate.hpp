// The console self-update: the patcher replaces its own executable with the
// newer version the signed manifest offers, without a window, without
// touching a client folder and without starting the new version.
#pragma once

#include <ostream>

#include "kern/grundlagen/ausgangscode.hpp"
#include "kern/grundlagen/fehler.hpp"
#include "kern/grundlagen/kontext.hpp"
#include "kern/laeufe/lauf.hpp"
#include "konsole/konsole.hpp"

namespace kelvora::konsole {

// Replaces the patcher itself with the offered newer version, in the run
// begun for this call.
kern::Resultat<kern::Ausgangscode> selbstUpdate(const kern::Kontext& ctx, kern::Lauf& lauf, const Hilfen& h,
                                                std::ostream& aus);

}  // namespace kelvora::konsole
