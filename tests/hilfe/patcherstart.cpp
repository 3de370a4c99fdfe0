#include "hilfe/patcherstart.hpp"

#include "hilfe/programmlauf.hpp"
#include "hilfe/temp_ordner.hpp"
#include "kern/selbstupdate/patcher_reste.hpp"
#include "kern/selbstupdate/selbstupdate.hpp"

namespace kelvora::test {

bool starteUndRaeumeAuf(const std::string& exe) {
  TempOrdner leer;
  // A check of a folder that is no client folder: it fails at once and changes nothing.
  (void)fuehreExeAus(exe, {"--konsole", "--pruefen", "--ordner", leer.pfad().string(), "--konfig",
                           (leer / "patcher.json").string(), "--manifest-url",
                           "file://" + (leer / "manifest.json").string()});
  return !kern::hatPatcherReste(exe);
}

std::string versionVon(const std::string& exe) {
  std::string antwort = fuehreExeAus(exe, {"--version"}).aus;
  const std::string_view praefix = kern::ProbeAntwortPraefix;
  if (!antwort.starts_with(praefix) || !antwort.ends_with('\n')) return antwort;
  return antwort.substr(praefix.size(), antwort.size() - praefix.size() - 1);
}

}  // namespace kelvora::test
