// On Windows the previous version is moved aside: the running executable's
// file may be renamed (its image is mapped sharing delete access) but not
// replaced or removed while the process runs. Between this rename and the next
// one the executable's name is empty for a moment; a failure then moves the
// previous version back.
#include "kern/selbstupdate/vorige_version.hpp"
#include "kern/system/dateisystem.hpp"
#include "kern/system/pfad.hpp"

namespace kelvora::kern {

const std::string_view SichernVerb = "umbenennen";

Status sichereAlteVersion(const std::string& exe, const std::string& alt) {
  KELVORA_PRUEFE(umbenennen(exe, alt));
  (void)synchronOrdner(ordnerVon(exe));
  return ok();
}

// When this rename fails the executable's name stays empty: the caller must
// tell the user where the previous version is.
Status verwirfAlteVersion(const std::string& exe, const std::string& alt) { return umbenennen(alt, exe); }

}  // namespace kelvora::kern
