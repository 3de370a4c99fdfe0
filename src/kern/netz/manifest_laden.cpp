// Fetching the signed manifest: manifest first, then its signature, both
// within one deadline; the signature is checked before the manifest is parsed.
#include "kern/echtheit/signatur.hpp"
#include "kern/grundlagen/aufschub.hpp"
#include "kern/grundlagen/format.hpp"
#include "kern/netz/laden.hpp"

namespace kelvora::kern {

namespace {
Manifestladung gescheitert(Fehler f, Rolle rolle = {}) {
  return {Manifest{}, std::move(rolle), std::move(f)};
}
}  // namespace

Resultat<Schluesselbund> Lader::schluessel() const {
  if (Schluessel) return *Schluessel;
  return EingebauterSchluesselbund();
}

Resultat<ManifestPaar> Lader::ladeManifestPaar(const Kontext& ctx, std::string_view manifestURL) const {
  const std::string signaturURL = KELVORA_TRY(SignaturAdresse(manifestURL));

  const Kontext frist = ctx.mitZeitlimit(ManifestFrist);
  Aufschub ende([&frist] { frist.abbrechen(); });

  auto manifest = ladeKlein(frist, manifestURL, MaxManifestBytes);
  if (!manifest) return fehler("Manifest nicht geladen: %w", manifest.error());
  if (static_cast<std::int64_t>(manifest->size()) > MaxManifestBytes) {
    return fehler("Manifest ist größer als %d Bytes", MaxManifestBytes);
  }

  auto signatur = ladeKlein(frist, signaturURL, SignaturBytes);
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

Manifestladung Lader::LadeManifest(const Kontext& ctx, std::string_view manifestURL,
                                   std::span<const std::string> gesperrt) const {
  // Without a keyring nothing is fetched at all.
  auto bund = schluessel();
  if (!bund) return gescheitert(bund.error());
  auto paar = ladeManifestPaar(ctx, manifestURL);
  if (!paar) return gescheitert(paar.error());

  auto rolle = bund->PruefeSignatur(paar->manifest, paar->signatur, gesperrt);
  if (!rolle) return gescheitert(rolle.error());
  // The signature was valid: the role goes back even when the manifest is rejected.
  auto geparst = ParseManifest(paar->manifest);
  if (!geparst) return gescheitert(geparst.error(), *rolle);
  return {std::move(*geparst), *rolle, {}};
}

}  // namespace kelvora::kern
