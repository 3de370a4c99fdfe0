#include "kern/neue_datei.hpp"

#include <fcntl.h>
#include <stdlib.h>

#include <cerrno>

#include "kern/pfad.hpp"

namespace kelvora::kern {

Resultat<OffeneDatei> erzeugeNeueDatei(std::string_view ordner, std::string_view praefix,
                                       std::string_view suffix, mode_t modus) {
  // Clashes only happen by chance or with a crowded folder; give up long before looping forever.
  constexpr int versuche = 10000;
  for (int i = 0; i < versuche; ++i) {
    std::string name(praefix);
    name += std::to_string(arc4random());
    name += suffix;
    std::string pfad = verbinde(ordner, name);
    const int fd = open(pfad.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, modus);
    if (fd >= 0) return OffeneDatei(fd, std::move(pfad));
    if (errno != EEXIST) return ausSystemaufruf("open", pfad);
  }
  std::string muster(praefix);
  muster += '*';
  muster += suffix;
  return systemFehler("createtemp", verbinde(ordner, muster), EEXIST);
}

}  // namespace kelvora::kern
