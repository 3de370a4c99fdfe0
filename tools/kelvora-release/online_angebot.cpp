/*
 * Downloads a system's offered patcher into the check's folder and reads its program details,
 * keeping the result per system in the Einsatz so that the signature check and the offer checks
 * share one download.
 */
#include "online_angebot.hpp"

#include "kern/netz/quelle.hpp"
#include "online_datei.hpp"

namespace kelvora::release {

namespace {

kern::Resultat<GeladenesAngebot> lade(const Einsatz& e, const kern::PatcherDatei& p) {
  const std::string adresse = KELVORA_TRY(kern::PatcherAdresse(e.Adresse, p));
  // The manifest's rule for the name keeps it inside the folder.
  GeladenesAngebot g{e.Ordner + "/" + p.Name, {}};
  KELVORA_PRUEFE(
      ladeInDatei(g.Pfad, p.Name, [&](const kern::Schreibziel& ziel, const kern::FortschrittFn& fn) {
        return e.Lader.LadePatcher(e.Kontext, adresse, p, ziel, fn);
      }));
  g.Angaben = KELVORA_TRY(LiesProgrammangaben(g.Pfad));
  return g;
}

}  // namespace

const kern::Resultat<GeladenesAngebot>& ladeAngebot(Einsatz& e, kern::Zielsystem system,
                                                    const kern::PatcherDatei& p) {
  auto it = e.Angebote.find(system);
  // A failed result is kept as well; a later call for the same system returns the first result
  // even if `p` differs.
  if (it == e.Angebote.end()) it = e.Angebote.emplace(system, lade(e, p)).first;
  return it->second;
}

}  // namespace kelvora::release
