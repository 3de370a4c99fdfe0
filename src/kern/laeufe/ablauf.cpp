/*
 * Holds a run's shared steps: choosing the clock and the downloader, loading the manifest with one
 * retry, and downloading the release ZIP into a temporary file in the client folder.
 */
#include "kern/laeufe/ablauf.hpp"

#include "kern/netz/manifest_laden.hpp"
#include "kern/netz/quelle.hpp"
#include "kern/netz/schreibziel.hpp"
#include "kern/spielordner/dateien.hpp"
#include "kern/spielordner/schreibrecht.hpp"
#include "kern/system/dateisystem.hpp"

namespace kelvora::kern {

Zeitpunkt Ablauf::jetzt() const { return Uhr ? Uhr() : kern::jetzt(); }

// One default Lader, built on first use and shared by every Ablauf that has none; the returned
// reference lives as long as this Ablauf's Lader.
const kern::Lader& Ablauf::lader() const {
  static const kern::Lader standard;
  return Lader ? *Lader : standard;
}

Manifestladung Ablauf::ladeManifest(const Kontext& ctx, std::span<const std::string> gesperrt) const {
  const std::string& adresse = ManifestURL;
  Manifestladung ladung = LadeManifest(lader(), ctx, adresse, gesperrt);
  // A signature that does not fit may come from a release being published
  // just now (manifest and signature from different moments): load once more.
  if (ladung.Fehler && ist(ladung.Fehler, ErrSignatur) && !ctx.beendet()) {
    melde("%v; Manifest und Signatur werden neu geladen.", ladung.Fehler);
    ladung = LadeManifest(lader(), ctx, adresse, gesperrt);
  }
  // Cancellation is checked before the signature, so a run cancelled during the retry reports
  // ErrAbgebrochen and keeps the loaded role, rather than reporting a signature error.
  if (ladung.Fehler && ctx.beendet()) {
    return {{}, std::move(ladung.Rolle), fehler("%w. Es wurde nichts geändert", ErrAbgebrochen)};
  }
  if (ladung.Fehler && ist(ladung.Fehler, ErrSignatur)) {
    return {
        {},
        Rolle::Keine,
        fehler("%w. Aus Sicherheitsgründen wurde nichts geändert. Bitte später erneut versuchen; bleibt der "
               "Fehler, im Discord melden",
               ladung.Fehler)};
  }
  return ladung;
}

Resultat<std::string> Ablauf::ladeZip(const Kontext& ctx, const Manifest& m) const {
  const std::string adresse = KELVORA_TRY(ZipAdresse(ManifestURL, m));
  melde("Lade %s (%d Bytes).", m.Zip.Name, m.Zip.Size);
  Resultat<OffeneDatei> datei = legeTempAn(Ordner, DownloadPraefix, DownloadEndung);
  if (!datei) return schreibFehler(Ordner, datei.error());
  const std::string pfad = datei->pfad();
  Status geladen = lader().LadeZip(ctx, adresse, m.Zip, schreibeIn(datei->fd(), pfad), Fortschritt);
  const Status geschlossen = datei->schliessen();
  // A close error counts only when the download succeeded, so a download error is the one
  // reported; on either failure the temporary file is removed.
  if (geladen && !geschlossen) geladen = schreibFehler(Ordner, geschlossen.error());
  if (!geladen) {
    (void)entfernen(pfad);
    return geladen.error();
  }
  // On success the temporary file stays, and the caller owns it from here on.
  return pfad;
}

}  // namespace kelvora::kern
