/*
 * Words the error for a non-regular entry where the patcher expects a file of its own. It also
 * decides whether such a file of the patcher's is present.
 */
#include "kern/spielordner/fremder_eintrag.hpp"

#include "kern/grundlagen/format.hpp"
#include "kern/system/pfad.hpp"

namespace kelvora::kern {

namespace {

std::string_view artText(DateiArt art) {
  switch (art) {
    case DateiArt::Verzeichnis:
      return "ein Ordner";
    case DateiArt::Link:
      return "eine Verknüpfung";
    // Regulaer and Sonstige share the generic wording.
    case DateiArt::Regulaer:
    case DateiArt::Sonstige:
      break;
  }
  return "ein Sondereintrag";
}

}  // namespace

Fehler fremderEintrag(const std::string& pfad, DateiArt art) {
  // The FremderEintrag data lets callers recognise this error by type, as sperreIn does to pass it
  // on unchanged.
  return Fehler::mitDaten(format("%s ist keine normale Datei, sondern %s; der Patcher legt dort nur eigene "
                                 "Dateien ab und hat nichts geändert. Bitte diesen Eintrag entfernen oder "
                                 "umbenennen",
                                 pfad, artText(art)),
                          FremderEintrag{pfad, art});
}

Resultat<bool> eigeneDateiDa(const std::string& pfad) {
  auto info = dateiInfo(pfad);
  if (!info) {
    // Absence is an answer, not an error; any other failure to inspect is passed on with the file
    // name.
    if (istNichtGefunden(info.error())) return false;
    return fehler("%s nicht prüfbar: %w", nameVon(pfad), info.error());
  }
  // A folder, link or other entry yields the foreign-entry error rather than false, so the caller
  // stops before changing anything.
  if (info->Art != DateiArt::Regulaer) return fremderEintrag(pfad, info->Art);
  return true;
}

}  // namespace kelvora::kern
