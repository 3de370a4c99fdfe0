/*
 * Tests whether the client folder is writable and words a failed write so the player knows what to
 * do. The write test creates and deletes a temporary file under SchreibtestPraefix, a prefix
 * aufraeumen also sweeps. schreibFehler chooses its hint by whether the folder lies under a
 * programs folder, as istProgrammeOrdner judges.
 */
#include "kern/spielordner/schreibrecht.hpp"

#include <string>

#include "kern/grundlagen/format.hpp"
#include "kern/spielordner/dateien.hpp"
#include "kern/system/dateisystem.hpp"
#include "kern/system/kleinschrift.hpp"
#include "kern/system/pfad.hpp"

namespace kelvora::kern {

Status PruefeSchreibrecht(std::string_view ordner) {
  Resultat<OffeneDatei> probe = legeTempAn(std::string(ordner), SchreibtestPraefix);
  if (!probe) return schreibFehler(ordner, probe.error());
  const std::string pfad = probe->pfad();
  // A failure to close does not make the folder less writable.
  (void)probe->schliessen();
  // A probe that cannot be deleted counts as a failed write.
  if (Status weg = sys::loesche(pfad); !weg) return schreibFehler(ordner, weg.error());
  return ok();
}

Fehler schreibFehler(std::string_view ordner, const Fehler& ursache) {
  // Only refused access gets the rights hint; every other cause is passed on, wrapped with the
  // folder.
  if (istZugriffVerweigert(ursache)) {
    const std::string_view hinweis =
        istProgrammeOrdner(ordner)
            ? "Der Ordner liegt unter „Programme“; dort dürfen Programme ohne Administratorrechte nicht "
              "schreiben. "
              "Bitte Orvandel in einen eigenen Ordner wie C:\\Orvandel verschieben."
            : "Bitte Schreibrechte für den Ordner einrichten oder Orvandel in einen eigenen Ordner wie "
              "C:\\Orvandel verschieben.";
    return fehler("%w in %s. %s Der Patcher fordert bewusst keine Administratorrechte an.",
                  ErrKeineSchreibrechte, anzeigbar(ordner), hinweis);
  }
  return fehler("Schreiben in %s fehlgeschlagen: %w", anzeigbar(ordner), ursache);
}

bool istProgrammeOrdner(std::string_view ordner) {
  // Both separators count: the folder may be written the Windows way.
  for (const std::string_view teil : bestandteile(ordner, "/\\")) {
    // Comparing the lower-case form makes "PROGRAMME" and "programme" equal.
    const std::u32string k = kleinschrift(teil);
    if (k == U"programme" || k == U"program files" || k == U"program files (x86)") return true;
  }
  return false;
}

}  // namespace kelvora::kern
