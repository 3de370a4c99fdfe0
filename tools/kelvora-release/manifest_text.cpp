#include "manifest_text.hpp"

#include "kern/grundlagen/json.hpp"

namespace kelvora::release {

std::string manifestText(const kern::Manifest& m) {
  kern::json::Schreiber s(true);
  kern::schreibeJson(s, m);
  return s.ergebnis() + "\n";
}

kern::Status pruefeWiePatcher(const std::string& text, const kern::Manifest& m) {
  auto gelesen = kern::ParseManifest(text);
  if (gelesen) return kern::ok();
  if (!kern::ist(gelesen.error(), kern::ErrPatcherZuAlt)) return gelesen.error();
  // Too new for this build only: judge everything else with the lowest minimum.
  kern::Manifest ohneMindest = m;
  ohneMindest.MinPatcher = "0.0.0";
  KELVORA_PRUEFE(kern::ParseManifest(manifestText(ohneMindest)));
  return kern::ok();
}

}  // namespace kelvora::release
