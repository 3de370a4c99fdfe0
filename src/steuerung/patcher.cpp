/*
 * Runs the patcher's self-update as one cancellable operation on the current run. It refuses in
 * check-only mode or when the executable path is unknown, then hands the core that path and the
 * platform's probe and restart callbacks. When no newer patcher exists, the error comes with a
 * kein_patcher_update flag. Once the new version has been restarted, this process is ended through
 * the platform.
 */
#include "steuerung/patcher.hpp"

#include "kelvora/konstanten.hpp"
#include "kern/laeufe/ablauf.hpp"
#include "kern/selbstupdate/selbstupdate.hpp"

namespace kelvora::steuerung {

Ausgang patcherAktualisieren(const Steuerung& s, Abbruch& abbruch, const kern::Kontext& ctx,
                             kern::Lauf& lauf) {
  if (s.Parameter.NurPruefen) return kern::Fehler::neu(std::string(NurPruefenText));
  if (s.Exe.empty()) {
    return kern::Fehler::neu(
        "Selbst-Update nicht verfügbar: Pfad der Exe unbekannt; bitte die neue Version von " +
        std::string(kern::Webseite) + " laden");
  }
  Operation op = abbruch.beginne(ctx);
  lauf.SetzeVorDemErsetzen(abbruch.vorDemErsetzen(op.kontext()));
  kern::SelbstUpdate su;
  su.Exe = s.Exe;
  su.Probe = s.P.Probe;
  su.Neustart = s.P.Neustart;
  auto bericht = kern::AktualisierePatcher(lauf, op.kontext(), su);
  if (!bericht) {
    if (kern::ist(bericht.error(), kern::ErrKeinNeuererPatcher)) {
      return {Antwortdaten().wahrheit("kein_patcher_update", true), bericht.error()};
    }
    return bericht.error();
  }
  // The new version runs: this process ends and leaves the folder to it.
  if (bericht->Neugestartet && s.P.Beenden) s.P.Beenden();
  return Antwortdaten().objekt("patcher", *bericht);
}

}  // namespace kelvora::steuerung
