// What a self-update leaves beside the executable until the next start: the
// previous version and, after a crash, a download. The running process of a
// swap cannot remove its own previous version; the next start does.
#include <array>

#include "kern/selbstupdate/selbstupdate.hpp"
#include "kern/spielordner/installieren.hpp"
#include "kern/spielordner/sperre.hpp"
#include "kern/spielordner/temporaere.hpp"
#include "kern/system/dateisystem.hpp"
#include "kern/system/pfad.hpp"

namespace kelvora::kern {

namespace {

constexpr std::array<std::string_view, 1> downloadPraefixe = {PatcherNeuPraefix};

}  // namespace

bool hatPatcherReste(const std::string& exe) {
  // When it cannot be told whether the previous version is there, the lock and
  // the removal will find out.
  auto alt = existiert(exe + std::string(PatcherAltEndung));
  if (!alt.has_value() || *alt) return true;
  auto download = hatTemporaere(ordnerVon(exe), downloadPraefixe);
  return download.has_value() && *download;
}

Status raeumePatcherReste(const std::string& exe) {
  // A folder that cannot be read still lets the previous version go by name.
  (void)entferneTemporaere(ordnerVon(exe), downloadPraefixe);
  return entferneWennDa(exe + std::string(PatcherAltEndung));
}

Status RaeumePatcherAuf(const std::string& exe) {
  // Nothing to do is the common case: no lock file appears beside the executable then.
  if (!hatPatcherReste(exe)) return ok();
  Frei frei = KELVORA_TRY(SperrePatcher(ordnerVon(exe)));
  Status ergebnis = raeumePatcherReste(exe);
  frei();
  return ergebnis;
}

}  // namespace kelvora::kern
