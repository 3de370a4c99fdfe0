/*
 * Reads small files whole or in part, and gives errors that tell a missing file apart from one
 * that cannot be read.
 */
#include "lesen.hpp"

#include "kern/grundlagen/format.hpp"
#include "kern/system/dateisystem.hpp"

namespace kelvora::release {

kern::Fehler lesefehler(std::string_view art, const std::string& pfad, const kern::Fehler& ursache) {
  if (kern::istNichtGefunden(ursache)) return kern::fehler("%s %s gibt es nicht (%w)", art, pfad, ursache);
  return kern::fehler("%s %s kann nicht gelesen werden: %w", art, pfad, ursache);
}

kern::Resultat<std::string> leseAnfang(const std::string& pfad, std::size_t hoechstens) {
  auto daten = kern::leseInhalt(pfad, hoechstens);
  if (!daten) return lesefehler("Datei", pfad, daten.error());
  return daten;
}

kern::Resultat<std::string> leseGanz(const std::string& pfad, std::size_t hoechstens) {
  // Reading one byte beyond the limit tells "exactly hoechstens" from "longer": with a limit of
  // 10, a file of 10 bytes passes and one of 11 is refused.
  std::string daten = KELVORA_TRY(leseAnfang(pfad, hoechstens + 1));
  if (daten.size() > hoechstens) return kern::fehler("Datei %s ist größer als %d Bytes", pfad, hoechstens);
  return daten;
}

}  // namespace kelvora::release
