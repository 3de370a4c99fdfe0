// Fetching manifest and signature as the patcher does, twice: a cache or
// mirror in front of the server may hand out a different pair the next time.
#include "kern/echtheit/signatur.hpp"
#include "kern/grundlagen/format.hpp"
#include "online_pruefung.hpp"

namespace kelvora::release {

Befund pruefeAbruf(Einsatz& e) {
  auto paar = e.lader.ladeManifestPaar(e.ctx, e.adresse);
  if (!paar) return gescheitert(paar.error().text());
  e.paar = std::move(*paar);
  return bestanden(kern::format("manifest.json (%d Bytes) und %s (%d Bytes) geladen", e.paar->manifest.size(),
                                kern::SignaturDateiname, e.paar->signatur.size()));
}

Befund pruefeZweitenAbruf(Einsatz& e) {
  auto zweites = e.lader.ladeManifestPaar(e.ctx, e.adresse);
  if (!zweites) return gescheitert(kern::format("beim zweiten Abruf: %v", zweites.error()));
  const bool manifestGleich = zweites->manifest == e.paar->manifest;
  const bool signaturGleich = zweites->signatur == e.paar->signatur;
  if (manifestGleich && signaturGleich) {
    return bestanden(kern::format("manifest.json und %s kommen beim zweiten Abruf mit denselben Bytes",
                                  kern::SignaturDateiname));
  }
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
