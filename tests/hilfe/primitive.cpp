/*
 * Wraps the system file primitives so that a test callback decides, call by call, whether a
 * rename, a delete or a file creation fails with a chosen errno. All other primitives stay the
 * system ones.
 */
#include "hilfe/primitive.hpp"

#include <fcntl.h>

#include <memory>

#include "kern/grundlagen/format.hpp"

namespace kelvora::test {

void greifeEin(VorAenderung vor) {
  auto system = kern::systemPrimitive();
  // The counter is shared through a pointer, so all three wrappers number their calls in one
  // sequence, starting at 1.
  auto zaehler = std::make_shared<int>(0);
  auto pruefe = [vor, zaehler](std::string_view art, const std::string& pfad) {
    return vor(++*zaehler, art, pfad);
  };
  kern::Dateiprimitive p = system;
  p.Umbenennen = [pruefe, system](const std::string& von, const std::string& nach) -> kern::Status {
    // A non-zero answer from the callback becomes the failure, and the real rename is not run.
    if (int e = pruefe("umbenennen", von)) return kern::systemFehler("rename", von + " " + nach, e);
    return system.Umbenennen(von, nach);
  };
  p.Entfernen = [pruefe, system](const std::string& pfad) -> kern::Status {
    if (int e = pruefe("entfernen", pfad)) return kern::systemFehler("remove", pfad, e);
    return system.Entfernen(pfad);
  };
  p.OeffneDatei = [pruefe, system](const std::string& pfad, int flags,
                                   mode_t rechte) -> kern::Resultat<kern::OffeneDatei> {
    // Only opens that may create a file are counted and offered to the callback; plain opens do
    // not advance the counter.
    if ((flags & O_CREAT) != 0) {
      if (int e = pruefe("anlegen", pfad)) return kern::systemFehler("open", pfad, e);
    }
    return system.OeffneDatei(pfad, flags, rechte);
  };
  kern::setzePrimitive(std::move(p));
}

void setzeSystemPrimitive() { kern::setzePrimitive(kern::systemPrimitive()); }

}  // namespace kelvora::test
