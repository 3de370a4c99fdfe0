// How a failed change of a client file is worded.
#pragma once

#include <string_view>

#include "kern/grundlagen/fehler.hpp"

namespace kelvora::kern {

// The wording of a failed change ("gesichert", "ersetzt", "wiederhergestellt",
// "entfernt") of one client file, with the hint about a running game where it fits.
Fehler aenderFehler(std::string_view ordner, std::string_view name, std::string_view was, const Fehler& err);

}  // namespace kelvora::kern
