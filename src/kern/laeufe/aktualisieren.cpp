#include "kern/laeufe/aktualisieren.hpp"

#include "kelvora/konstanten.hpp"
#include "kern/grundlagen/aufschub.hpp"
#include "kern/laeufe/pruefen.hpp"
#include "kern/spielordner/aufraeumen.hpp"
#include "kern/spielordner/dateien.hpp"
#include "kern/spielordner/installieren.hpp"
#include "kern/spielordner/schreibrecht.hpp"
#include "kern/spielordner/sperre.hpp"
#include "kern/spielordner/zip.hpp"
#include "kern/system/dateisystem.hpp"

namespace kelvora::kern {

namespace {

// How the run ended: its report, when it got to one, and its error.
Aktualisierung ende(std::optional<Bericht> bericht, Fehler f) {
  Aktualisierung a;
  a.Bericht = std::move(bericht);
  a.Fehler = std::move(f);
  return a;
}

Fehler nichtsGeaendert(const Fehler& ursache) { return fehler("%w. Es wurde nichts geändert", ursache); }

// The check made after an installation: the same manifest, role and offer,
// the states measured now, nothing left to do and no notes.
kern::Pruefung nachDerInstallation(const kern::Pruefung& vorher, std::vector<DateiStatus> dateien) {
  kern::Pruefung p;
  p.Manifest = vorher.Manifest;
  p.Dateien = std::move(dateien);
  p.UpdateNoetig = false;
  p.Signatur = vorher.Signatur;
  p.PatcherUpdate = vorher.PatcherUpdate;
  return p;
}

}  // namespace

Aktualisierung aktualisiere(const Ablauf& a, Laufeinstellungen& e, const Kontext& ctx) {
  const std::string& ordner = a.Ordner;
  if (Status s = PruefeOrdner(ordner); !s) return ende(std::nullopt, s.error());
  Resultat<Frei> frei = Sperre(ordner);
  if (!frei) return ende(std::nullopt, frei.error());
  // Declared first, so it runs last: after the staged files and the ZIP are gone.
  Aufschub entsperren(*frei);
  if (Status s = PruefeSchreibrecht(ordner); !s) return ende(std::nullopt, s.error());
  if (Status s = aufraeumen(ordner); !s) return ende(std::nullopt, s.error());

  Bericht b;
  for (int versuch = 1; versuch <= 2; ++versuch) {
    Resultat<kern::Pruefung> pruefung = pruefe(a, e, ctx);
    if (!pruefung) {
      b.Pruefung.reset();
      return ende(std::move(b), pruefung.error());
    }
    b.Pruefung = *pruefung;
    const kern::Pruefung& p = *b.Pruefung;
    if (!p.UpdateNoetig) {
      b.Hinweise = p.Hinweise;
      merkeStand(a, e, p.Manifest, p.Signatur);
      return ende(std::move(b), Fehler());
    }

    Resultat<std::string> zip = a.ladeZip(ctx, p.Manifest);
    if (!zip) {
      if (ist(zip.error(), ErrAbweichung) && versuch == 1) {
        a.melde("Die ZIP passt nicht zum Manifest (%v); Manifest wird neu geladen.", zip.error());
        b.NeuGeladen = true;
        continue;
      }
      return ende(std::move(b), nichtsGeaendert(ctx.beendet() ? Fehler(ErrAbgebrochen) : zip.error()));
    }
    Aufschub zipLoeschen([pfad = *zip] { (void)entfernen(pfad); });

    a.melde("ZIP geprüft, Dateien werden entpackt und geprüft.");
    Resultat<Gestaged> gestaged = EntpackeGeprueft(*zip, p.Manifest, ordner);
    if (!gestaged) return ende(std::move(b), nichtsGeaendert(gestaged.error()));
    // Declared after the ZIP's clean-up, so the staged files go first.
    Aufschub stagingLoeschen([&gestaged] { gestaged->Entferne(); });

    if (ctx.beendet() || (a.VorDemErsetzen && !a.VorDemErsetzen())) {
      return ende(std::move(b), nichtsGeaendert(ErrAbgebrochen));
    }
    // From here on the run is no longer cancellable.
    b.Hinweise = p.Hinweise;
    for (const std::string& h : b.Hinweise) a.melde("%s", h);

    Resultat<kern::Ergebnis> ergebnis = Installieren(ordner, p.Dateien, *gestaged);
    if (!ergebnis) return ende(std::move(b), ergebnis.error());
    b.Ergebnis = std::move(*ergebnis);
    b.Geaendert = true;

    Resultat<std::vector<DateiStatus>> danach = PruefeDateien(ordner, p.Manifest);
    if (!danach) return ende(std::move(b), danach.error());
    if (BrauchtUpdate(*danach)) {
      return ende(
          std::move(b),
          Fehler::neu(
              "nach dem Ersetzen stimmen die Prüfsummen nicht; bitte erneut versuchen oder die ZIP von " +
              std::string(Webdomain) +
              " verwenden. Die Originale liegen in den Sicherungen *.vor-kelvora.bak"));
    }
    b.Pruefung = nachDerInstallation(p, std::move(*danach));
    merkeStand(a, e, b.Pruefung->Manifest, b.Pruefung->Signatur);
    return ende(std::move(b), Fehler());
  }
  // Unreachable: the second attempt always returns.
  return ende(std::move(b), nichtsGeaendert(ErrAbweichung));
}

}  // namespace kelvora::kern
