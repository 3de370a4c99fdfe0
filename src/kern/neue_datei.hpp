// Short-lived files under a fresh random name in a given folder.
#pragma once

#include <sys/types.h>

#include <string_view>

#include "kern/dateisystem.hpp"
#include "kern/fehler.hpp"

namespace kelvora::kern {

// Creates `ordner`/`praefix` + random digits + `suffix` exclusively (an
// existing file is never opened), trying other digits while names clash. The
// caller removes the file again.
Resultat<OffeneDatei> erzeugeNeueDatei(std::string_view ordner, std::string_view praefix,
                                       std::string_view suffix, mode_t modus);

}  // namespace kelvora::kern
