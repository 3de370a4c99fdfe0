#include "kern/laeufe/manifest_stand.hpp"

#include "kern/grundlagen/format.hpp"

namespace kelvora::kern {

Status pruefeManifestStand(const Konfig& konfig, const std::string& adresse, const std::string& erstellt) {
  const std::string gemerkt = konfig.StandVon(adresse);
  // A time that does not read is older than any: refused when anything is remembered.
  if (gemerkt.empty() || !(liesRfc3339(erstellt) < liesRfc3339(gemerkt))) return ok();
  return fehler(
      "Das Manifest von %s wurde am %s erstellt und ist älter als die schon angenommene Veröffentlichung vom "
      "%s; eine ältere Veröffentlichung wird nicht wieder installiert. Es wurde nichts geändert",
      adresse, anzeigbar(erstellt), gemerkt);
}

namespace {

// The latest creation time taken at `jetzt`, to the whole second as messages show it.
Zeitpunkt vorlaufGrenze(Zeitpunkt jetzt) { return {jetzt.Sekunden + MaxVorlaufSekunden, 0}; }

}  // namespace

Status pruefeVorlauf(const std::string& adresse, const std::string& erstellt, Zeitpunkt jetzt) {
  const std::optional<Zeitpunkt> zeit = liesRfc3339(erstellt);
  if (!zeit || !(vorlaufGrenze(jetzt) < *zeit)) return ok();
  return fehler(
      "Das Manifest von %s ist auf %s datiert, mehr als einen Tag nach der Uhrzeit dieses Computers (%s); "
      "eine so weit vorausdatierte Veröffentlichung wird nicht angenommen. Bitte Datum und Uhrzeit dieses "
      "Computers prüfen. Es wurde nichts geändert",
      adresse, anzeigbar(erstellt), rfc3339(jetzt));
}

std::string merkbareZeit(const std::string& erstellt, Zeitpunkt jetzt) {
  const Zeitpunkt grenze = vorlaufGrenze(jetzt);
  const std::optional<Zeitpunkt> zeit = liesRfc3339(erstellt);
  return zeit && grenze < *zeit ? rfc3339(grenze) : erstellt;
}

}  // namespace kelvora::kern
