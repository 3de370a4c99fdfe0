#include "kern/laeufe/manifest_stand.hpp"

#include "kern/laeufe/ablauf.hpp"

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
Zeitpunkt vorlaufGrenze(Zeitpunkt jetzt) { return {jetzt.sekunden + MaxVorlaufSekunden, 0}; }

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

namespace {

// `erstellt`, or the latest time that may be remembered when it lies beyond that.
std::string begrenzt(const std::string& erstellt, Zeitpunkt jetzt) {
  const Zeitpunkt grenze = vorlaufGrenze(jetzt);
  const std::optional<Zeitpunkt> zeit = liesRfc3339(erstellt);
  return zeit && grenze < *zeit ? rfc3339(grenze) : erstellt;
}

Status speichereStand(const Ablauf& ablauf, const Manifest& m) {
  Konfig konfig = KELVORA_TRY(LadeKonfig(ablauf.KonfigPfad));
  // The same release fetched again leaves the file alone.
  if (!konfig.MerkeStand(ablauf.url(), begrenzt(m.Created, ablauf.jetzt()))) return ok();
  return konfig.Speichere(ablauf.KonfigPfad);
}

}  // namespace

void merkeManifestStand(const Ablauf& ablauf, const Manifest& m) {
  if (Status s = speichereStand(ablauf, m); !s) {
    ablauf.melde("Hinweis: Dass diese Veröffentlichung angenommen wurde, konnte nicht gespeichert werden: %v",
                 s.error());
  }
}

}  // namespace kelvora::kern
