/*
 * Converts Ed25519 public keys between their text form and raw bytes through a strict unpadded
 * base64url codec, derives each key's short ID, and builds the two-key ring that signature checks
 * run against. NeuerSchluesselbund parses both key texts, refuses equal keys and stores each key
 * with its role and ID. PruefeSignatur passes both keys to pruefeSignaturMit.
 */
#include "kern/echtheit/schluessel.hpp"

#include <openssl/crypto.h>

#include <algorithm>

#include "kelvora/konstanten.hpp"
#include "kern/echtheit/signatur.hpp"
#include "kern/grundlagen/format.hpp"
#include "kern/grundlagen/sha256.hpp"

namespace kelvora::kern {

namespace {

constexpr std::string_view Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// This is the inverse of Alphabet: it returns the index of `c` there, or -1 for any other
// character, including '=' padding and white space.
int sechsBit(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '-') return 62;
  if (c == '_') return 63;
  return -1;
}

// Length of the unpadded encoding of n bytes.
constexpr std::size_t kodierteLaenge(std::size_t n) { return (n * 8 + 5) / 6; }

}  // namespace

std::string kodiereBase64url(std::span<const std::uint8_t> bytes) {
  std::string aus;
  aus.reserve(kodierteLaenge(bytes.size()));
  std::uint32_t puffer = 0;
  int bits = 0;
  for (std::uint8_t b : bytes) {
    // The 0x3F mask takes only the six wanted bits, so older bits left higher in `puffer`, even
    // those shifted past 32, do no harm.
    puffer = (puffer << 8) | b;
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      aus += Alphabet[(puffer >> bits) & 0x3F];
    }
  }
  // The one to five leftover bits are shifted up with zero fill. For example, the single byte 0xFF
  // gives '_' (63) and then 0b110000 (48) 'w', so "_w".
  if (bits > 0) aus += Alphabet[(puffer << (6 - bits)) & 0x3F];
  return aus;
}

Resultat<std::vector<std::uint8_t>> dekodiereKanonisch(std::string_view text, std::size_t n) {
  auto ungueltig = [n] { return fehler("kein kanonisches base64url mit %d Bytes", n); };
  // For 32 bytes only 43 characters pass, and for 64 bytes only 86.
  if (text.size() != kodierteLaenge(n)) return ungueltig();
  std::vector<std::uint8_t> bytes;
  bytes.reserve(n);
  std::uint32_t puffer = 0;
  int bits = 0;
  for (char c : text) {
    int wert = sechsBit(c);
    if (wert < 0) return ungueltig();
    puffer = (puffer << 6) | static_cast<std::uint32_t>(wert);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes.push_back(static_cast<std::uint8_t>(puffer >> bits));
    }
  }
  // The low bits of the last character that carry no data must be zero.
  if ((puffer & ((1u << bits) - 1)) != 0) return ungueltig();
  // Re-encoding rejects any text that decodes to the right bytes but is not the one spelling the
  // encoder produces.
  if (bytes.size() != n || kodiereBase64url(bytes) != text) return ungueltig();
  return bytes;
}

std::string SchluesselID(const OeffentlicherSchluessel& pub) {
  Sha256 sha;
  sha.fuettere(std::span(reinterpret_cast<const char*>(pub.data()), pub.size()));
  return sha.hex().substr(0, 16);
}

Resultat<OeffentlicherSchluessel> LiesOeffentlichenSchluessel(std::string_view zeile) {
  if (!zeile.starts_with(SchluesselPraefix)) {
    return fehler("öffentlicher Schlüssel muss mit %q beginnen", SchluesselPraefix);
  }
  auto bytes = dekodiereKanonisch(zeile.substr(SchluesselPraefix.size()), SchluesselBytes);
  // The decoder's own message is replaced by a fixed one that names the expected key size.
  if (!bytes) return Fehler::neu("öffentlicher Schlüssel ist kein kanonisches base64url mit 32 Bytes");
  OeffentlicherSchluessel pub{};
  std::copy(bytes->begin(), bytes->end(), pub.begin());
  return pub;
}

std::string SchluesselText(const OeffentlicherSchluessel& pub) {
  return std::string(SchluesselPraefix) + kodiereBase64url(pub);
}

std::pair<std::string, std::string> Schluesselbund::IDs() const { return {haupt_.ID, reserve_.ID}; }

std::string_view Bezeichnung(Rolle rolle) {
  switch (rolle) {
    case Rolle::Haupt:
      return "Hauptschlüssel";
    case Rolle::Reserve:
      return "Reserveschlüssel";
    case Rolle::Angegeben:
      return "angegebener Schlüssel";
    case Rolle::Keine:
      break;
  }
  return "";
}

Resultat<Rolle> Schluesselbund::PruefeSignatur(std::string_view manifest, std::string_view sig,
                                               std::span<const std::string> gesperrt) const {
  // The main key is listed first, and pruefeSignaturMit uses the first candidate whose ID matches.
  const Pruefschluessel kandidaten[] = {haupt_, reserve_};
  return pruefeSignaturMit(kandidaten, manifest, sig, gesperrt);
}

Resultat<Schluesselbund> NeuerSchluesselbund(std::string_view haupt, std::string_view reserve) {
  // Empty text fails with the bare ErrKeinePruefschluessel, while parse failures wrap it with %w,
  // so callers recognise every case.
  if (haupt.empty() || reserve.empty()) return ErrKeinePruefschluessel;
  auto hauptPub = LiesOeffentlichenSchluessel(haupt);
  if (!hauptPub) return fehler("%w (Hauptschlüssel ungültig: %v)", ErrKeinePruefschluessel, hauptPub.error());
  auto reservePub = LiesOeffentlichenSchluessel(reserve);
  if (!reservePub) {
    return fehler("%w (Reserveschlüssel ungültig: %v)", ErrKeinePruefschluessel, reservePub.error());
  }
  // Equal keys would break the class's rule that its two keys differ; CRYPTO_memcmp compares all
  // 32 bytes.
  if (CRYPTO_memcmp(hauptPub->data(), reservePub->data(), SchluesselBytes) == 0) {
    return fehler("%w (Haupt- und Reserveschlüssel sind gleich)", ErrKeinePruefschluessel);
  }
  return Schluesselbund(Pruefschluessel{Rolle::Haupt, SchluesselID(*hauptPub), *hauptPub},
                        Pruefschluessel{Rolle::Reserve, SchluesselID(*reservePub), *reservePub});
}

Resultat<Schluesselbund> EingebauterSchluesselbund() {
  return NeuerSchluesselbund(eingebauteSchluessel[0], eingebauteSchluessel[1]);
}

}  // namespace kelvora::kern
