// Fetching the signed manifest: manifest first, then its signature, both
// within one deadline; the signature is checked before the manifest is parsed.
#pragma once

#include <chrono>
#include <span>
#include <string>
#include <string_view>

#include "kern/echtheit/manifest.hpp"
#include "kern/echtheit/schluessel.hpp"
#include "kern/grundlagen/fehler.hpp"
#include "kern/grundlagen/kontext.hpp"
#include "kern/netz/laden.hpp"

namespace kelvora::kern {

// Manifest and signature are fetched together within this time.
inline constexpr std::chrono::seconds ManifestFrist{60};

// The outcome of loading the manifest. `Rolle` names the key that verified the
// signature; it is set even when the manifest itself was then rejected, because
// the check run needs it either way.
struct [[nodiscard]] Manifestladung {
  kern::Manifest Manifest;
  kern::Rolle Rolle;
  kern::Fehler Fehler;  // empty on success
};

// The manifest and its signature file, bytes exactly as fetched.
struct ManifestPaar {
  std::string Manifest;
  std::string Signatur;
};

// Fetches manifest and signature with `lader` within ManifestFrist, checks the
// signature (main keys listed in `gesperrt` are refused) and then parses the
// manifest.
Manifestladung LadeManifest(const Lader& lader, const Kontext& ctx, std::string_view manifestURL,
                            std::span<const std::string> gesperrt);
// The fetching half of LadeManifest, with its deadline, size caps and
// messages; nothing is checked beyond the sizes.
Resultat<ManifestPaar> ladeManifestPaar(const Lader& lader, const Kontext& ctx, std::string_view manifestURL);

}  // namespace kelvora::kern
