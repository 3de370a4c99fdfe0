#include "kelvora/konstanten.hpp"
#include "kern/grundlagen/aufschub.hpp"
#include "kern/laeufe/ablauf.hpp"
#include "kern/laeufe/manifest_stand.hpp"
#include "kern/netz/quelle.hpp"
#include "kern/spielordner/sperre.hpp"
#include "kern/spielordner/zip.hpp"
#include "kern/system/dateisystem.hpp"

namespace kelvora::kern {

namespace {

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

std::pair<std::optional<Bericht>, Fehler> Ablauf::Aktualisiere(const Kontext& ctx) const {
  if (Status s = PruefeOrdner(Ordner); !s) return {std::nullopt, s.error()};
  Resultat<Frei> frei = Sperre(Ordner);
  if (!frei) return {std::nullopt, frei.error()};
  // Declared first, so it runs last: after the staged files and the ZIP are gone.
  Aufschub entsperren(*frei);
  if (Status s = PruefeSchreibrecht(Ordner); !s) return {std::nullopt, s.error()};
  if (Status s = aufraeumen(Ordner); !s) return {std::nullopt, s.error()};

  Bericht b;
  for (int versuch = 1; versuch <= 2; ++versuch) {
    Resultat<kern::Pruefung> pruefung = Pruefe(ctx);
    if (!pruefung) {
      b.Pruefung.reset();
      return {std::move(b), pruefung.error()};
    }
    b.Pruefung = *pruefung;
    const kern::Pruefung& p = *b.Pruefung;
    if (!p.UpdateNoetig) {
      b.Hinweise = p.Hinweise;
      merkeManifestStand(*this, p.Manifest);
      return {std::move(b), {}};
    }

    Resultat<std::string> zip = ladeZip(ctx, p.Manifest);
    if (!zip) {
      if (ist(zip.error(), ErrAbweichung) && versuch == 1) {
        melde("Die ZIP passt nicht zum Manifest (%v); Manifest wird neu geladen.", zip.error());
        b.NeuGeladen = true;
        continue;
      }
      return {std::move(b), nichtsGeaendert(ctx.beendet() ? Fehler(ErrAbgebrochen) : zip.error())};
    }
    Aufschub zipLoeschen([pfad = *zip] { (void)entfernen(pfad); });

    melde("ZIP geprüft, Dateien werden entpackt und geprüft.");
    Resultat<Gestaged> gestaged = EntpackeGeprueft(*zip, p.Manifest, Ordner);
    if (!gestaged) return {std::move(b), nichtsGeaendert(gestaged.error())};
    // Declared after the ZIP's clean-up, so the staged files go first.
    Aufschub stagingLoeschen([&gestaged] { gestaged->Entferne(); });

    if (ctx.beendet() || (VorDemErsetzen && !VorDemErsetzen())) {
      return {std::move(b), nichtsGeaendert(ErrAbgebrochen)};
    }
    // From here on the run is no longer cancellable.
    b.Hinweise = p.Hinweise;
    for (const std::string& h : b.Hinweise) melde("%s", h);

    Resultat<kern::Ergebnis> ergebnis = Installieren(Ordner, p.Dateien, *gestaged);
    if (!ergebnis) return {std::move(b), ergebnis.error()};
    b.Ergebnis = std::move(*ergebnis);
    b.Geaendert = true;

    Resultat<std::vector<DateiStatus>> danach = PruefeDateien(Ordner, p.Manifest);
    if (!danach) return {std::move(b), danach.error()};
    if (BrauchtUpdate(*danach)) {
      return {std::move(b),
              Fehler::neu(
                  "nach dem Ersetzen stimmen die Prüfsummen nicht; bitte erneut versuchen oder die ZIP von " +
                  std::string(Webdomain) +
                  " verwenden. Die Originale liegen in den Sicherungen *.vor-kelvora.bak")};
    }
    b.Pruefung = nachDerInstallation(p, std::move(*danach));
    merkeManifestStand(*this, b.Pruefung->Manifest);
    return {std::move(b), {}};
  }
  // Unreachable: the second attempt always returns.
  return {std::move(b), nichtsGeaendert(ErrAbweichung)};
}

Resultat<std::string> Ablauf::ladeZip(const Kontext& ctx, const Manifest& m) const {
  const std::string adresse = KELVORA_TRY(ZipAdresse(url(), m));
  melde("Lade %s (%d Bytes).", m.Zip.Name, m.Zip.Size);
  Resultat<OffeneDatei> datei = legeTempAn(Ordner, DownloadPraefix, DownloadEndung);
  if (!datei) return schreibFehler(Ordner, datei.error());
  const std::string pfad = datei->pfad();
  Status geladen = lader().LadeZip(ctx, adresse, m.Zip, schreibeIn(datei->fd(), pfad), Fortschritt);
  const Status geschlossen = datei->schliessen();
  if (geladen && !geschlossen) geladen = schreibFehler(Ordner, geschlossen.error());
  if (!geladen) {
    (void)entfernen(pfad);
    return geladen.error();
  }
  return pfad;
}

}  // namespace kelvora::kern
