// The patcher's self-update from the page: swap in the newer version the
// manifest offers and, when it was started, leave the field to it.
#include "kelvora/konstanten.hpp"
#include "kern/laeufe/ablauf.hpp"
#include "kern/selbstupdate/selbstupdate.hpp"
#include "steuerung/intern.hpp"

namespace kelvora::steuerung {

Steuerung::Ausgang Steuerung::patcherAktualisieren(const kern::Kontext& ctx, kern::Lauf& lauf) {
  if (NurPruefen) return kern::Fehler::neu(std::string(NurPruefenText));
  if (Exe.empty()) {
    return kern::Fehler::neu(
        "Selbst-Update nicht verfügbar: Pfad der Exe unbekannt; bitte die neue Version von " +
        std::string(kern::Webseite) + " laden");
  }
  Operation op = beginne(ctx);
  lauf.SetzeVorDemErsetzen(vorDemErsetzen(op.kontext()));
  kern::SelbstUpdate su;
  su.Exe = Exe;
  su.Probe = P.Probe;
  su.Neustart = P.Neustart;
  auto bericht = kern::AktualisierePatcher(lauf, op.kontext(), su);
  if (!bericht) {
    if (kern::ist(bericht.error(), kern::ErrKeinNeuererPatcher)) {
      return {Antwortdaten().wahrheit("kein_patcher_update", true), bericht.error()};
    }
    return bericht.error();
  }
  // The new version runs: this process ends and leaves the folder to it.
  if (bericht->Neugestartet && P.Beenden) P.Beenden();
  return Antwortdaten().objekt("patcher", *bericht);
}

}  // namespace kelvora::steuerung
