// What a self-update leaves beside the executable until the next start: the
// previous version and, after a crash, a download. The running process of a
// swap cannot remove its own previous version; the next start does.
//
// The start-up clean-up runs on a thread of its own while the same process
// may begin a self-update. The lock file excludes two holders in one process
// as it does two processes, and refuses the second at once; so within the
// process the two take turns first: a self-update waits for an attempt of the
// clean-up under way, and takes the clean-up over once it has cleared the
// folder itself.
#include "kern/selbstupdate/patcher_reste.hpp"

#include <array>
#include <memory>
#include <mutex>
#include <set>

#include "kern/selbstupdate/selbstupdate.hpp"
#include "kern/spielordner/installieren.hpp"
#include "kern/spielordner/sperre.hpp"
#include "kern/spielordner/temporaere.hpp"
#include "kern/system/dateisystem.hpp"
#include "kern/system/pfad.hpp"
#include "kern/system/sysdatei.hpp"

namespace kelvora::kern {

namespace {

constexpr std::array<std::string_view, 1> DownloadPraefixe = {PatcherNeuPraefix};
// Name start of the mark of an unprobed version, followed by the executable's name.
constexpr std::string_view UngeprueftPraefix = ".kelvora-ungeprueft-";

std::string ungeprueftMarke(const std::string& exe) {
  return verbinde(ordnerVon(exe), std::string(UngeprueftPraefix) + nameVon(exe));
}

// When it cannot be told, the previous version stays.
bool ungeprueft(const std::string& exe) {
  const Resultat<bool> da = existiert(ungeprueftMarke(exe));
  return !da.has_value() || *da;
}

struct ImProzess {
  std::mutex Reihe;                // held together with this process's patcher-folder lock
  std::mutex Mu;                   // guards Geraeumt
  std::set<std::string> Geraeumt;  // executables whose leftovers a self-update here cleared
};
ImProzess& imProzess() {
  static ImProzess p;
  return p;
}

// The patcher-folder lock together with this process's turn, held by `reihe`.
Resultat<Frei> sperreMitReihe(const std::string& ordner, std::unique_lock<std::mutex> reihe) {
  Frei datei = KELVORA_TRY(SperrePatcher(ordner));
  auto halter = std::make_shared<std::unique_lock<std::mutex>>(std::move(reihe));
  return Frei([datei, halter] {
    datei();
    if (halter->owns_lock()) halter->unlock();
  });
}

bool vonSelbstUpdateGeraeumt(const std::string& exe) {
  auto pfad = absolut(exe);
  ImProzess& p = imProzess();
  std::lock_guard lock(p.Mu);
  return pfad && p.Geraeumt.contains(*pfad);
}

Status raeumeAuf(const std::string& exe, bool nurWennNichtUebernommen) {
  // Nothing to do is the common case: no lock file appears beside the executable then.
  if (!hatPatcherReste(exe)) return ok();
  // Like the lock file, the turn is never waited for here: the clean-up tries again later.
  std::unique_lock reihe(imProzess().Reihe, std::try_to_lock);
  if (!reihe.owns_lock()) return Fehler(ErrLaeuftBereits);
  if (nurWennNichtUebernommen && vonSelbstUpdateGeraeumt(exe)) return ok();
  Frei frei = KELVORA_TRY(sperreMitReihe(ordnerVon(exe), std::move(reihe)));
  Status ergebnis = ok();
  if (ungeprueft(exe)) {
    (void)entferneTemporaere(ordnerVon(exe), DownloadPraefixe);
  } else {
    ergebnis = raeumePatcherReste(exe);
  }
  frei();
  return ergebnis;
}

}  // namespace

bool hatPatcherReste(const std::string& exe) {
  // When it cannot be told whether the previous version is there, the lock and
  // the removal will find out.
  auto alt = existiert(exe + std::string(PatcherAltEndung));
  if (!alt.has_value() || (*alt && !ungeprueft(exe))) return true;
  auto download = hatTemporaere(ordnerVon(exe), DownloadPraefixe);
  return download.has_value() && *download;
}

Status raeumePatcherReste(const std::string& exe) {
  // A folder that cannot be read still lets the previous version go by name.
  (void)entferneTemporaere(ordnerVon(exe), DownloadPraefixe);
  KELVORA_PRUEFE(entferneWennDa(exe + std::string(PatcherAltEndung)));
  return entferneWennDa(ungeprueftMarke(exe));
}

Status markiereUngeprueft(const std::string& exe) {
  const std::string marke = ungeprueftMarke(exe);
  const int fd = KELVORA_TRY(sys::oeffne(marke, O_WRONLY | O_CREAT | O_NOFOLLOW, 0644));
  KELVORA_PRUEFE(sys::schliesse(fd, marke));
  return synchronOrdner(ordnerVon(exe));
}

void entferneUngeprueft(const std::string& exe) { (void)entferneWennDa(ungeprueftMarke(exe)); }

Status RaeumePatcherAuf(const std::string& exe) { return raeumeAuf(exe, false); }

Status RaeumeEigeneResteAuf(const std::string& exe) { return raeumeAuf(exe, true); }

Resultat<Frei> SperrePatcherFuerSelbstUpdate(const std::string& ordner) {
  return sperreMitReihe(ordner, std::unique_lock(imProzess().Reihe));
}

void merkeResteGeraeumt(const std::string& exe) {
  ImProzess& p = imProzess();
  std::lock_guard lock(p.Mu);
  p.Geraeumt.insert(exe);
}

}  // namespace kelvora::kern
