/*
 * Writes a manifest as the tool's indented JSON and reads manifest text with the patcher parser
 * once for Windows and once for Linux; either rejecting it fails.
 */
#include "manifest_text.hpp"

#include "kern/grundlagen/json.hpp"

namespace kelvora::release {

std::string manifestText(const kern::Manifest& m) {
  kern::json::Schreiber s(true);
  kern::schreibeJson(s, m);
  return s.ergebnis() + "\n";
}

kern::Resultat<kern::Manifest> liesWieDiePatcher(std::string_view text, std::string_view eigene) {
  kern::Manifest m = KELVORA_TRY(kern::ParseManifestFuer(text, eigene, kern::Zielsystem::Windows));
  const kern::Manifest linux = KELVORA_TRY(kern::ParseManifestFuer(text, eigene, kern::Zielsystem::Linux));
  // Only the Linux offer comes from the second read; everything else is the Windows read's result.
  m.PatcherLinux = linux.PatcherLinux;
  return m;
}

kern::Status pruefeWiePatcher(std::string_view text) {
  KELVORA_PRUEFE(liesWieDiePatcher(text, kern::HoechsteVersion));
  return kern::ok();
}

}  // namespace kelvora::release
