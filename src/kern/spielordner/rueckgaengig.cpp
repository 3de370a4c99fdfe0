/*
 * Undoes the patcher's changes in a client folder. Rueckgaengig takes the folder lock and runs
 * aufraeumen to settle an interrupted run. For each allowed name, stelleHer then moves the backup
 * back or deletes the file the patcher created, recording each name in Ergebnis. The first failure
 * stops the undo and is returned with what was done so far. HatSicherung tells whether there is
 * anything to undo.
 */
#include "kern/spielordner/rueckgaengig.hpp"

#include "kern/grundlagen/aufschub.hpp"
#include "kern/grundlagen/format.hpp"
#include "kern/spielordner/aenderfehler.hpp"
#include "kern/spielordner/aufraeumen.hpp"
#include "kern/spielordner/ergebnis.hpp"
#include "kern/spielordner/installieren.hpp"
#include "kern/spielordner/schreibrecht.hpp"
#include "kern/spielordner/sperre.hpp"
#include "kern/system/dateisystem.hpp"
#include "kern/system/pfad.hpp"

namespace kelvora::kern {

namespace {

// Brings one client file back to its state from before the patcher.
Status stelleHer(const std::string& ordner, std::string_view name, Ergebnis& e) {
  const std::string ziel = verbinde(ordner, name);
  const std::string bak = ziel + std::string(BackupEndung);
  const std::string fehlte = ziel + std::string(MarkerEndung);
  const std::string bakName = std::string(name) + std::string(BackupEndung);
  const std::string fehlteName = std::string(name) + std::string(MarkerEndung);
  Sicherungen s = KELVORA_TRY(sicherungen(ziel));
  // A backup wins over a marker: the original content existed, so it is restored, and a stray
  // marker is removed first.
  if (s.Backup) {
    if (s.Marker) {
      // The marker goes before the rename; left behind, it would claim that the restored file did
      // not exist, and a later undo would delete that file.
      if (auto r = entferneWennDa(fehlte); !r) {
        return fehler(
            "%s nicht wiederhergestellt: Markierung %s nicht entfernt (%w); das Original liegt weiter in %s",
            name, fehlteName, schreibFehler(ordner, r.error()), bakName);
      }
    }
    if (auto r = umbenennen(bak, ziel); !r) {
      return fehler("%w; das Original liegt weiter in %s",
                    aenderFehler(ordner, name, "wiederhergestellt", r.error()), bakName);
    }
    e.Wiederhergest.emplace_back(name);
  } else if (s.Marker) {
    // The file is removed before its marker, so if the removal fails the marker stays and a later
    // undo can try again.
    if (auto r = entferneWennDa(ziel); !r) return aenderFehler(ordner, name, "entfernt", r.error());
    // Recorded before the marker is removed, so an error result still lists the deleted file.
    e.Entfernt.emplace_back(name);
    if (auto r = entferneWennDa(fehlte); !r) {
      return fehler("Markierung %s nicht entfernt: %w", fehlteName, schreibFehler(ordner, r.error()));
    }
  }
  return ok();
}

}  // namespace

Teilergebnis<Ergebnis> Rueckgaengig(const std::string& ordner) {
  auto frei = Sperre(ordner);
  if (!frei) return {Ergebnis{}, frei.error()};
  Aufschub freigeben([&] { (*frei)(); });
  // Settling an interrupted run first leaves each name with only the backup or marker that
  // stelleHer handles.
  if (auto r = aufraeumen(ordner); !r) return {Ergebnis{}, r.error()};
  Ergebnis e;
  for (auto name : ErlaubteDateien) {
    if (auto r = stelleHer(ordner, name, e); !r) return {std::move(e), r.error()};
  }
  return {std::move(e), Fehler{}};
}

bool HatSicherung(const std::string& ordner) {
  for (auto name : ErlaubteDateien) {
    const std::string ziel = verbinde(ordner, name);
    // Errors count as no record; unlike sicherungen, any entry here, even a folder or link, counts
    // as present.
    auto bak = existiert(ziel + std::string(BackupEndung));
    if (bak.has_value() && *bak) return true;
    auto marker = existiert(ziel + std::string(MarkerEndung));
    if (marker.has_value() && *marker) return true;
  }
  return false;
}

}  // namespace kelvora::kern
