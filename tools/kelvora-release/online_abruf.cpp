// Fetching manifest and signature as the patcher does, twice: a cache or
// mirror in front of the server may hand out a different pair the next time.
#include "online_abruf.hpp"

#include "kern/echtheit/signatur.hpp"
#include "kern/grundlagen/format.hpp"
#include "kern/netz/manifest_laden.hpp"

namespace kelvora::release {

// On success the pair goes into e.Paar, which the signature check and the second fetch need; on
// failure e.Paar stays empty and every later check that needs a loaded manifest is skipped.
Befund pruefeAbruf(Einsatz& e) {
  auto paar = kern::ladeManifestPaar(e.Lader, e.Kontext, e.Adresse);
  if (!paar) return gescheitert(paar.error().text());
  e.Paar = std::move(*paar);
  return bestanden(kern::format("manifest.json (%d Bytes) und %s (%d Bytes) geladen", e.Paar->Manifest.size(),
                                kern::SignaturDateiname, e.Paar->Signatur.size()));
}

// Runs only after a successful first fetch; compares both files byte for byte with e.Paar and
// stores nothing.
Befund pruefeZweitenAbruf(Einsatz& e) {
  auto zweites = kern::ladeManifestPaar(e.Lader, e.Kontext, e.Adresse);
  if (!zweites) return gescheitert(kern::format("beim zweiten Abruf: %v", zweites.error()));
  const bool manifestGleich = zweites->Manifest == e.Paar->Manifest;
  const bool signaturGleich = zweites->Signatur == e.Paar->Signatur;
  if (manifestGleich && signaturGleich) {
    return bestanden(kern::format("manifest.json und %s kommen beim zweiten Abruf mit denselben Bytes",
                                  kern::SignaturDateiname));
  }
  // The file that differs is named; when both differ, both are named and the verb becomes plural
  // ("haben" instead of "hat").
  std::string anders = !signaturGleich ? std::string(kern::SignaturDateiname) : "manifest.json";
  std::string_view verb = "hat";
  if (!manifestGleich && !signaturGleich) {
    anders = "manifest.json und " + anders;
    verb = "haben";
  }
  return gescheitert(kern::format(
      "%s %s beim zweiten Abruf andere Bytes: ein Cache oder Spiegel vor dem Server liefert nicht immer "
      "dasselbe Paar",
      anders, verb));
}

}  // namespace kelvora::release
