#include "kern/laeufe/manifest_stand.hpp"

#include "kern/grundlagen/zeit.hpp"
#include "kern/laeufe/ablauf.hpp"

namespace kelvora::kern {

Status pruefeManifestStand(const Konfig& konfig, const std::string& adresse, const Manifest& m) {
  const std::string gemerkt = konfig.StandVon(adresse);
  if (gemerkt.empty() || !(liesRfc3339(m.Created) < liesRfc3339(gemerkt))) return ok();
  return fehler(
      "Das Manifest von %s wurde am %s erstellt und ist älter als die schon angenommene Veröffentlichung vom "
      "%s; eine ältere Veröffentlichung wird nicht wieder installiert. Es wurde nichts geändert",
      adresse, m.Created, gemerkt);
}

namespace {

Status speichereStand(const Ablauf& ablauf, const Manifest& m) {
  Konfig konfig = KELVORA_TRY(LadeKonfig(ablauf.KonfigPfad));
  // The same release fetched again leaves the file alone.
  if (!konfig.MerkeStand(ablauf.url(), m.Created)) return ok();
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
