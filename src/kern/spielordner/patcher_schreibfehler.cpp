#include "kern/spielordner/patcher_schreibfehler.hpp"

#include "kelvora/konstanten.hpp"
#include "kern/grundlagen/format.hpp"

namespace kelvora::kern {

Fehler patcherSchreibFehler(std::string_view ordner, const Fehler& ursache) {
  // Missing rights are the player's situation, not a fault to show in detail:
  // the text says what to do instead, and the cause stays out of it.
  if (istZugriffVerweigert(ursache)) {
    return fehler(
        "%w im Ordner des Patchers (%s); die neue Version kann dort nicht abgelegt werden. Bitte die neue "
        "Version von %s herunterladen und die alte Datei ersetzen, oder den Patcher in einen eigenen Ordner "
        "legen (nicht unter „Programme“). Der Patcher fordert bewusst keine Administratorrechte an.",
        ErrKeineSchreibrechte, anzeigbar(ordner), Webseite);
  }
  return fehler("Schreiben im Ordner des Patchers %s fehlgeschlagen: %w", anzeigbar(ordner), ursache);
}

}  // namespace kelvora::kern
