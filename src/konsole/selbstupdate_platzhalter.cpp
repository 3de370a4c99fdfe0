// The console self-update is not part of this build yet. It says so and
// fails, so no caller ever takes a replacement that did not happen for one.
#include "konsole/konsole.hpp"

namespace kelvora::konsole {

kern::Resultat<int> selbstUpdate(const kern::Kontext&, const Auftrag&, const Hilfen&, std::ostream&) {
  return kern::Fehler::neu("die Selbstaktualisierung des Patchers ist in diesem Build noch nicht enthalten");
}

}  // namespace kelvora::konsole
