/*
 * Wraps an open descriptor as a Schreibziel that hands every chunk to schreibeAlles.
 */
#include "kern/netz/schreibziel.hpp"

#include "kern/system/dateisystem.hpp"

namespace kelvora::kern {

Schreibziel schreibeIn(int fd, std::string pfad) {
  return [fd, pfad = std::move(pfad)](std::span<const char> daten) { return schreibeAlles(fd, daten, pfad); };
}

}  // namespace kelvora::kern
