#include "kern/netz/manifest_laden.hpp"

#include "kern/echtheit/signatur.hpp"
#include "kern/grundlagen/aufschub.hpp"
#include "kern/grundlagen/format.hpp"
#include "kern/netz/quelle.hpp"

namespace kelvora::kern {

namespace {

Manifestladung gescheitert(Fehler f, Rolle rolle = {}) {
  return {Manifest{}, std::move(rolle), std::move(f)};
}

// What came instead of the manifest when it is plainly none: a web page (a
// network's login page answers every address until the player signs in) or
// nothing at all. Empty for anything else, which then reads as the failed
// signature it is.
Fehler keinManifest(std::string_view antwort) {
  if (antwort.starts_with("\xEF\xBB\xBF")) antwort.remove_prefix(3);
  const auto beginn = antwort.find_first_not_of(" \t\r\n");
  if (beginn == std::string_view::npos) {
    return Fehler::neu(
        "Manifest nicht geladen: statt des Manifests kam eine leere Antwort. Das kann an einem WLAN mit "
        "Anmeldeseite liegen (dann bitte im Browser anmelden) oder an einer Störung beim Server; bitte "
        "später "
        "erneut versuchen. Es wurde nichts geändert.");
  }
  if (antwort[beginn] == '<') {
    return Fehler::neu(
        "Manifest nicht geladen: statt des Manifests kam eine Webseite. Meist ist das die Anmeldeseite eines "
        "WLANs, etwa im Hotel, im Zug oder am Bahnhof: bitte im Browser eine beliebige Seite öffnen, dort "
        "anmelden und dann erneut versuchen. Es wurde nichts geändert.");
  }
  return {};
}

}  // namespace

Resultat<ManifestPaar> ladeManifestPaar(const Lader& lader, const Kontext& ctx,
                                        std::string_view manifestURL) {
  const std::string signaturURL = KELVORA_TRY(SignaturAdresse(manifestURL));

  const Kontext frist = ctx.mitZeitlimit(ManifestFrist);
  Aufschub ende([&frist] { frist.abbrechen(); });

  auto manifest = lader.ladeKlein(frist, manifestURL, MaxManifestBytes);
  if (!manifest) return fehler("Manifest nicht geladen: %w", manifest.error());
  if (static_cast<std::int64_t>(manifest->size()) > MaxManifestBytes) {
    return fehler("Manifest ist größer als %d Bytes", MaxManifestBytes);
  }

  auto signatur = lader.ladeKlein(frist, signaturURL, SignaturBytes);
  if (!signatur && fehlt(signatur.error())) {
    // A missing signature is a signature failure; the cause is only quoted.
    return signaturFehler("%s nicht geladen: %v", SignaturDateiname, signatur.error());
  }
  if (!signatur) {
    return fehler("%s nicht geladen: %w. Es wurde nichts geändert; bitte später erneut versuchen",
                  SignaturDateiname, signatur.error());
  }
  return ManifestPaar{std::move(*manifest), std::move(*signatur)};
}

Manifestladung LadeManifest(const Lader& lader, const Kontext& ctx, std::string_view manifestURL,
                            std::span<const std::string> gesperrt) {
  // Without a keyring nothing is fetched at all.
  auto bund = lader.schluessel();
  if (!bund) return gescheitert(bund.error());
  auto paar = ladeManifestPaar(lader, ctx, manifestURL);
  if (!paar) return gescheitert(paar.error());

  auto rolle = bund->PruefeSignatur(paar->Manifest, paar->Signatur, gesperrt);
  if (!rolle) {
    // Still refused; only the words change when the answer was no manifest at all.
    if (Fehler anderes = keinManifest(paar->Manifest)) return gescheitert(anderes);
    return gescheitert(rolle.error());
  }
  // The signature was valid: the role goes back even when the manifest is rejected.
  auto geparst = ParseManifest(paar->Manifest);
  if (!geparst) return gescheitert(geparst.error(), *rolle);
  return {std::move(*geparst), *rolle, {}};
}

}  // namespace kelvora::kern
