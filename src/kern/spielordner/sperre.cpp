/*
 * Takes the run lock in a client folder or a patcher folder and words its failures for that
 * folder. Both entry points share sperreIn and differ only in the lock file name and the wording
 * function.
 */
#include "kern/spielordner/sperre.hpp"

#include "kern/spielordner/dateien.hpp"
#include "kern/spielordner/fremder_eintrag.hpp"
#include "kern/spielordner/patcher_schreibfehler.hpp"
#include "kern/spielordner/schreibrecht.hpp"
#include "kern/system/pfad.hpp"

namespace kelvora::kern {

namespace {

using Wortlaut = Fehler (*)(std::string_view ordner, const Fehler& ursache);

Resultat<Frei> sperreIn(const std::string& ordner, std::string_view datei, Wortlaut wortlaut) {
  Resultat<Frei> frei = sperre(verbinde(ordner, datei));
  // A held lock and a foreign entry already carry their own meaning and pass on unchanged; only
  // other failures get the folder's wording.
  if (frei || ist(frei.error(), ErrLaeuftBereits) || finde<FremderEintrag>(frei.error()) != nullptr)
    return frei;
  return wortlaut(ordner, frei.error());
}

}  // namespace

Resultat<Frei> Sperre(const std::string& ordner) { return sperreIn(ordner, SperrDatei, schreibFehler); }

Resultat<Frei> SperrePatcher(const std::string& ordner) {
  return sperreIn(ordner, PatcherSperrDatei, patcherSchreibFehler);
}

// Covers a lock file held by another program as well as refused access.
bool istSperrFehler(const Fehler& err) { return istBelegt(err) || istZugriffVerweigert(err); }

}  // namespace kelvora::kern
