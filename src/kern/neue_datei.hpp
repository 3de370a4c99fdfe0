// Short-lived files under a fresh random name in a given folder.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "kern/fehler.hpp"

namespace kelvora::kern {

// An open, newly created file; the caller closes `fd` and removes `pfad`.
struct NeueDatei {
  int fd = -1;
  std::string pfad;
};

// Creates `ordner`/`praefix` + random digits + `suffix` exclusively (an
// existing file is never opened), trying other digits while names clash.
Resultat<NeueDatei> erzeugeNeueDatei(std::string_view ordner, std::string_view praefix,
                                     std::string_view suffix, mode_t modus);

}  // namespace kelvora::kern
