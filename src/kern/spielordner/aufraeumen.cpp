/*
 * Returns a client folder to a consistent state after an interrupted run. It first checks that
 * every backup, marker and moved-aside name of each allowed file is a regular file or absent, so
 * that nothing is moved through a foreign entry. It then settles any leftover ".kelvora-alt" copy
 * for each name in ErlaubteDateien. Last, it hands the temporary prefixes to entferneTemporaere.
 * The first failure stops the clean-up.
 */
#include "kern/spielordner/aufraeumen.hpp"

#include <array>

#include "kern/grundlagen/format.hpp"
#include "kern/spielordner/fremder_eintrag.hpp"
#include "kern/spielordner/installieren.hpp"
#include "kern/spielordner/schreibrecht.hpp"
#include "kern/spielordner/temporaere.hpp"
#include "kern/system/dateisystem.hpp"
#include "kern/system/pfad.hpp"

namespace kelvora::kern {

namespace {

// Temporary files of a run: staged files, downloads, write tests.
constexpr std::array<std::string_view, 3> TempPraefixe = {".kelvora-neu-", ".kelvora-download-",
                                                          SchreibtestPraefix};

// Resolves a ".kelvora-alt" left by a run that stopped while replacing `name`.
Status repariere(const std::string& ordner, std::string_view name) {
  const std::string ziel = verbinde(ordner, name);
  const std::string alt = ziel + std::string(AltEndung);
  const std::string altName = std::string(name) + std::string(AltEndung);
  // No leftover means nothing to repair; a folder, link or other entry at that name comes back as
  // the foreign-entry error instead of false.
  if (!KELVORA_TRY(eigeneDateiDa(alt))) return ok();
  // The run stopped after moving the file aside but before the new one was renamed in, so the
  // content from before that run goes back under the client name.
  if (!KELVORA_TRY(existiert(ziel))) {
    if (auto r = umbenennen(alt, ziel); !r) {
      return fehler(
          "Rest eines abgebrochenen Laufs nicht zurückgelegt: der vorige Stand von %s liegt in %s (%w)", name,
          altName, schreibFehler(ordner, r.error()));
    }
    return ok();
  }
  Sicherungen s = KELVORA_TRY(sicherungen(ziel));
  // A record of the pre-patcher state already exists, so the leftover is only the content from
  // before the interrupted run and is dropped; the file now at ziel stays.
  if (s.Backup || s.Marker) {
    if (auto r = entfernen(alt); !r) {
      return fehler("Rest eines abgebrochenen Laufs %s nicht entfernt (%w)", altName,
                    schreibFehler(ordner, r.error()));
    }
    return ok();
  }
  // With neither backup nor marker, the leftover is the only copy of an earlier content, so it is
  // kept as the backup instead of being deleted.
  if (auto r = umbenennen(alt, ziel + std::string(BackupEndung)); !r) {
    return fehler("Rest eines abgebrochenen Laufs nicht gesichert: das Original von %s liegt in %s (%w)",
                  name, altName, schreibFehler(ordner, r.error()));
  }
  return ok();
}

}  // namespace

Status aufraeumen(const std::string& ordner) {
  KELVORA_PRUEFE(pruefeEigeneEintraege(ordner));
  // Every name is repaired before the temporary files are swept; the first error ends the
  // clean-up.
  for (auto name : ErlaubteDateien) KELVORA_PRUEFE(repariere(ordner, name));
  return entferneTemporaere(ordner, TempPraefixe);
}

}  // namespace kelvora::kern
