// The signature file beside the manifest and its check: a key ID, a blank, an
// Ed25519 signature in canonical base64url and a line feed, over the label, a
// line feed and the manifest's bytes exactly as fetched.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "kern/echtheit/schluessel.hpp"
#include "kern/grundlagen/fehler.hpp"
#include "kern/grundlagen/format.hpp"

namespace kelvora::kern {

// Exact length of manifest.json.sig.
inline constexpr std::size_t SignaturBytes = 104;
// Raw length of an Ed25519 signature.
inline constexpr std::size_t SignaturRohBytes = 64;
inline constexpr std::string_view SignaturDateiname = "manifest.json.sig";

// An error wrapping ErrSignatur, its text "<ErrSignatur>: <detail>".
template <class... Args>
Fehler signaturFehler(Muster<std::type_identity_t<Args>...> muster, const Args&... args) {
  return fehler("%w: %s", ErrSignatur, format_detail::formatiereMit(muster.Text, args...));
}

// The bytes that are signed: the label, a line feed, the manifest.
std::string signierteNachricht(std::string_view manifest);

// The check behind Schluesselbund::PruefeSignatur for any list of candidate
// keys: the first whose ID equals the file's ID is used. A key with the main
// role whose ID is in `gesperrt` is refused even when its signature is valid.
Resultat<Rolle> pruefeSignaturMit(std::span<const Pruefschluessel> kandidaten, std::string_view manifest,
                                  std::string_view sig, std::span<const std::string> gesperrt);

// The signature file's text for a raw signature by the key with `id`.
std::string signaturDatei(std::string_view id, std::span<const std::uint8_t> signatur);

}  // namespace kelvora::kern
