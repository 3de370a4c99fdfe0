#include "hilfe/patcherstart.hpp"

#include "hilfe/programmlauf.hpp"
#include "hilfe/temp_ordner.hpp"
#include "kern/selbstupdate.hpp"

namespace kelvora::test {

bool starteUndRaeumeAuf(const std::string& exe) {
  TempOrdner leer;
  // A check of a folder that is no client folder: it fails at once and changes nothing.
  (void)fuehreAus(exe, {"--konsole", "--pruefen", "--ordner", leer.pfad().string(), "--konfig",
                        (leer / "patcher.json").string(), "--manifest-url",
                        "file://" + (leer / "manifest.json").string()});
  return !kern::hatPatcherReste(exe);
}

}  // namespace kelvora::test
