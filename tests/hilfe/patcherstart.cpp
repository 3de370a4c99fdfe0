#include "hilfe/patcherstart.hpp"

#include "hilfe/programmlauf.hpp"
#include "hilfe/temp_ordner.hpp"
#include "kern/selbstupdate.hpp"

namespace kelvora::test {

bool starteBisAufgeraeumt(const std::string& exe) {
  TempOrdner leer;
  // A check of a folder that is no client folder: it ends at once and changes nothing.
  const std::vector<std::string> args = {"--konsole",      "--pruefen",
                                         "--ordner",       leer.pfad().string(),
                                         "--konfig",       (leer / "patcher.json").string(),
                                         "--manifest-url", "file://" + (leer / "manifest.json").string()};
  for (int i = 0; i < 200 && kern::hatPatcherReste(exe); ++i) (void)fuehreAus(exe, args);
  return !kern::hatPatcherReste(exe);
}

}  // namespace kelvora::test
