// Verification keys: the text form of an Ed25519 public key, its ID, and the
// keyring of main and reserve key that every manifest is checked against.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kern/grundlagen/fehler.hpp"

namespace kelvora::kern {

inline constexpr std::size_t SchluesselBytes = 32;
using OeffentlicherSchluessel = std::array<std::uint8_t, SchluesselBytes>;

// Which key verified a manifest. `Keine` when none did; `Angegeben` is a key
// the release tool was handed, which plays neither built-in role.
enum class Rolle { Keine, Haupt, Reserve, Angegeben };
// The role as users read it ("Hauptschlüssel"); empty for `Keine`.
std::string_view Bezeichnung(Rolle rolle);

// The prefix of a public key's text form.
inline constexpr std::string_view SchluesselPraefix = "ed25519:";

// Unpadded base64url with the URL-safe alphabet.
std::string kodiereBase64url(std::span<const std::uint8_t> bytes);
// Accepts `text` only when it is the one canonical unpadded base64url spelling of
// exactly `n` bytes: no padding, no other alphabet, no white space, zero spare bits.
Resultat<std::vector<std::uint8_t>> dekodiereKanonisch(std::string_view text, std::size_t n);

// The first 8 bytes of SHA-256 over the raw key, as 16 lower-case hex digits.
std::string SchluesselID(const OeffentlicherSchluessel& pub);
// Reads "ed25519:" followed by 43 characters of canonical base64url.
Resultat<OeffentlicherSchluessel> LiesOeffentlichenSchluessel(std::string_view zeile);
// The text form of a public key.
std::string SchluesselText(const OeffentlicherSchluessel& pub);

// One verification key.
struct Pruefschluessel {
  kern::Rolle Rolle;
  std::string ID;
  OeffentlicherSchluessel Pub{};
};

// The two keys a manifest may be signed with. Immutable once built; the keys
// always differ. Only NeuerSchluesselbund builds one.
class Schluesselbund {
 public:
  const Pruefschluessel& haupt() const { return haupt_; }
  const Pruefschluessel& reserve() const { return reserve_; }

  // Main key ID, reserve key ID.
  std::pair<std::string, std::string> IDs() const;

  // Checks the signature file `sig` over `manifest` (bytes as fetched) and
  // returns the role of the key that verified it. A valid signature by a main
  // key whose ID is in `gesperrt` is refused. Every failure is an ErrSignatur.
  Resultat<Rolle> PruefeSignatur(std::string_view manifest, std::string_view sig,
                                 std::span<const std::string> gesperrt) const;

 private:
  Schluesselbund(Pruefschluessel haupt, Pruefschluessel reserve)
      : haupt_(std::move(haupt)), reserve_(std::move(reserve)) {}
  friend Resultat<Schluesselbund> NeuerSchluesselbund(std::string_view haupt, std::string_view reserve);

  Pruefschluessel haupt_;
  Pruefschluessel reserve_;
};

// Every failure is recognisable as ErrKeinePruefschluessel.
Resultat<Schluesselbund> NeuerSchluesselbund(std::string_view haupt, std::string_view reserve);
// The keyring from the keys built into this program.
Resultat<Schluesselbund> EingebauterSchluesselbund();

}  // namespace kelvora::kern
