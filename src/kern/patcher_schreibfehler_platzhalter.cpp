// Placeholder until the self-update brings its own wording for failed writes
// beside the executable; remove this file when that arrives.
#include "kern/format.hpp"
#include "kern/patcher_schreibfehler.hpp"

namespace kelvora::kern {

Fehler patcherSchreibFehler(std::string_view ordner, const Fehler& ursache) {
  return fehler("Schreiben in %s fehlgeschlagen: %w", ordner, ursache);
}

}  // namespace kelvora::kern
