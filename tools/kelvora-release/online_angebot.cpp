#include "online_angebot.hpp"

#include <fcntl.h>

#include "kern/grundlagen/format.hpp"
#include "kern/netz/fortschrittsanzeige.hpp"
#include "kern/netz/quelle.hpp"
#include "kern/netz/schreibziel.hpp"
#include "kern/system/dateisystem.hpp"

namespace kelvora::release {

namespace {

kern::Resultat<GeladenesAngebot> lade(const Einsatz& e, const kern::PatcherDatei& p) {
  const std::string adresse = KELVORA_TRY(kern::PatcherAdresse(e.Adresse, p));
  // The manifest's rule for the name keeps it inside the folder.
  GeladenesAngebot g{e.Ordner + "/" + p.Name, {}};
  auto datei = kern::oeffneDatei(g.Pfad, O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (!datei) return kern::fehler("%s nicht angelegt: %v", g.Pfad, datei.error());
  const kern::Status geladen = [&] {
    kern::Fortschrittsanzeige anzeige(p.Name);
    return e.Lader.LadePatcher(e.Kontext, adresse, p, kern::schreibeIn(datei->fd(), g.Pfad), anzeige.fn());
  }();
  const kern::Status geschlossen = datei->schliessen();
  KELVORA_PRUEFE(geladen);
  KELVORA_PRUEFE(geschlossen);
  g.Angaben = KELVORA_TRY(LiesProgrammangaben(g.Pfad));
  return g;
}

}  // namespace

const kern::Resultat<GeladenesAngebot>& ladeAngebot(Einsatz& e, kern::Zielsystem system,
                                                   const kern::PatcherDatei& p) {
  auto it = e.Angebote.find(system);
  if (it == e.Angebote.end()) it = e.Angebote.emplace(system, lade(e, p)).first;
  return it->second;
}

}  // namespace kelvora::release
