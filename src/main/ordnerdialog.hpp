// The folder picker of a console run.
#pragma once

#include <functional>
#include <string>

#include "kern/grundlagen/fehler.hpp"

namespace kelvora {

// The folder picker for a console run that names no folder: the desktop's
// dialog without an owner window or start folder. Absent where no display
// is reachable, so a run on a server says plainly that no folder is known.
std::function<kern::Resultat<std::string>()> konsolenOrdnerdialog();

}  // namespace kelvora
