// On Linux the previous version is copied: the new one can then replace the
// running executable in a single rename, and there is no moment without one.
#include <fcntl.h>

#include "kern/selbstupdate/vorige_version.hpp"
#include "kern/system/dateisystem.hpp"
#include "kern/system/rechte.hpp"

namespace kelvora::kern {

namespace {

Status kopiere(const OffeneDatei& von, OffeneDatei& nach) {
  char puffer[65536];
  for (;;) {
    const std::size_t n = KELVORA_TRY(sys::lies(von.fd(), puffer, von.pfad()));
    if (n == 0) return ok();
    KELVORA_PRUEFE(nach.schreibe(std::span<const char>(puffer, n)));
  }
}

}  // namespace

// An executable the user may run but not read cannot be copied; the message
// must say so, not that a rename failed.
const std::string_view SichernVerb = "kopieren";

// A complete, flushed copy with the executable's own rights, so that a
// rollback puts back exactly what was there; a copy that fails is removed.
Status sichereAlteVersion(const std::string& exe, const std::string& alt) {
  const OffeneDatei quelle(KELVORA_TRY(sys::oeffne(exe, O_RDONLY)), exe);
  OffeneDatei kopie = KELVORA_TRY(oeffneDatei(alt, O_WRONLY | O_CREAT | O_EXCL, ExeRechte));
  Status s = kopiere(quelle, kopie);
  if (s) s = uebertrageRechte(alt, exe);
  if (s) s = synchron(kopie);
  if (auto zu = kopie.schliessen(); !zu && s) s = zu;
  if (!s) (void)entfernen(alt);
  return s;
}

// The executable was never touched: only the copy has to go again. A copy
// that stays is swept at the next start and does not stand in the way.
Status verwirfAlteVersion(const std::string&, const std::string& alt) {
  (void)entfernen(alt);
  return ok();
}

}  // namespace kelvora::kern
