/*
 * Checks that the folder is a client folder, then starts its game program with the one argument
 * there through the given or the default starter, wrapping a failure in a message.
 */
#include "kern/laeufe/spielstart.hpp"

#include "kern/grundlagen/format.hpp"
#include "kern/spielordner/dateien.hpp"
#include "kern/system/pfad.hpp"

namespace kelvora::kern {

Status StarteSpiel(std::string_view ordner, const Starter& start) {
  KELVORA_PRUEFE(PruefeOrdner(ordner));
  const Spielstart s{verbinde(ordner, Spieldatei), {std::string(SpielArgument)}, std::string(ordner)};
  const Status gestartet = start ? start(s) : standardStarter(s);
  if (!gestartet) return fehler("Orvandel konnte nicht gestartet werden: %w", gestartet.error());
  return ok();
}

}  // namespace kelvora::kern
