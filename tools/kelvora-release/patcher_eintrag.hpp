// What a patcher build trusts, as it records it in its own file beside its
// version: the manifest address it fetches and its two public keys. Players'
// patchers cannot be asked what they carry; what the release tool offers to
// them can be read.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kern/echtheit/schluessel.hpp"

namespace kelvora::release {

struct Patchereintrag {
  std::string ManifestAdresse;
  // Key texts "ed25519:…"; empty when the build carries none.
  std::string Hauptschluessel;
  std::string Reserveschluessel;
};

// The record from its note's text: three texts, each ending in a zero byte;
// nullopt when the text is not that.
std::optional<Patchereintrag> leseEintrag(const std::string& text);

// The keys of the record that read, the main key first, each in its role.
std::vector<kern::Pruefschluessel> pruefschluessel(const Patchereintrag& e);
// Whether the record trusts the key with the ID `id`.
bool vertraut(const Patchereintrag& e, std::string_view id);
// The IDs it trusts, for messages after "vertraut": "den Schlüssel-IDs ID
// (Hauptschlüssel) und ID (Reserveschlüssel)", or "keinem Schlüssel" for a
// build without keys.
std::string vertrauteIDs(const Patchereintrag& e);

}  // namespace kelvora::release
