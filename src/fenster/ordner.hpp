// The folder picker both front ends use: the system's own dialog, owned by
// the window or by nobody, blocking its thread until the user answers. On
// Linux it belongs on the thread that runs GTK; on Windows it needs a thread
// in a single-threaded COM apartment.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "fenster/dialoge.hpp"
#include "kern/grundlagen/fehler.hpp"

namespace kelvora::fenster {

// The folder picker, opened at `start` when that is not empty. The chosen
// folder's path; "" when the user cancelled.
kern::Resultat<std::string> WaehleOrdner(Besitzer besitzer, std::string_view start);

// The folder picker the window uses; tests replace it.
extern std::function<kern::Resultat<std::string>(Besitzer, std::string_view)> ordnerDialog;

}  // namespace kelvora::fenster
