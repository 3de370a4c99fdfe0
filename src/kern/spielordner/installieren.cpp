/*
 * Puts staged files in place of client files in a way that can be undone. Installieren checks the
 * patcher's own names, then hands each file that is not current to installiereDatei. That function
 * records a Schritt before the first change, keeps the previous state as a backup, marker or
 * moved-aside copy, and renames the staged file in. On the first error, mitZuruecklegen undoes the
 * recorded steps; after success the moved-aside copies are deleted once the folder is synced.
 */
#include "kern/spielordner/installieren.hpp"

#include <fcntl.h>

#include "kern/grundlagen/format.hpp"
#include "kern/spielordner/aenderfehler.hpp"
#include "kern/spielordner/dateien.hpp"
#include "kern/spielordner/ergebnis.hpp"
#include "kern/spielordner/fremder_eintrag.hpp"
#include "kern/spielordner/schreibrecht.hpp"
#include "kern/spielordner/zuruecklegen.hpp"
#include "kern/system/dateisystem.hpp"
#include "kern/system/pfad.hpp"
#include "kern/system/rechte.hpp"

namespace kelvora::kern {

Resultat<bool> existiert(const std::string& p) {
  auto info = dateiInfo(p);
  if (info.has_value()) return true;
  if (istNichtGefunden(info.error())) return false;
  // Failures other than "not found" are errors, so an unreadable entry is never taken as absent.
  return fehler("%s nicht prüfbar: %w", nameVon(p), info.error());
}

Status entferneWennDa(const std::string& p) {
  auto r = entfernen(p);
  // Only a missing file is forgiven; success and every other error pass through as r.
  if (!r && istNichtGefunden(r.error())) return ok();
  return r;
}

Resultat<Sicherungen> sicherungen(const std::string& ziel) {
  Sicherungen s;
  s.Backup = KELVORA_TRY(eigeneDateiDa(ziel + std::string(BackupEndung)));
  s.Marker = KELVORA_TRY(eigeneDateiDa(ziel + std::string(MarkerEndung)));
  return s;
}

// Checking all names before any change lets a foreign entry stop a run with nothing touched.
Status pruefeEigeneEintraege(const std::string& ordner) {
  for (auto name : ErlaubteDateien) {
    const std::string ziel = verbinde(ordner, name);
    KELVORA_PRUEFE(sicherungen(ziel));
    KELVORA_PRUEFE(eigeneDateiDa(ziel + std::string(AltEndung)));
  }
  return ok();
}

namespace {

// Records that `name` did not exist before the patcher.
Status legeMarkerAn(const std::string& ordner, Schritt& s) {
  auto scheitern = [&](const Fehler& ursache) {
    return fehler("Markierung %s nicht angelegt: %w", s.Name + std::string(MarkerEndung),
                  schreibFehler(ordner, ursache));
  };
  // O_EXCL fails if anything already exists at the marker's name, so an existing entry is never
  // reused or followed.
  auto marker = oeffneDatei(s.Ziel + std::string(MarkerEndung), O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (!marker) return scheitern(marker.error());
  // Set before closing: the marker now exists, so a rollback must remove it even if the close then
  // fails.
  s.FehlteNeu = true;
  if (auto zu = marker->schliessen(); !zu) return scheitern(zu.error());
  return ok();
}

// Moves the current file out of the way, so that its state before this run survives.
Status sichereVorigenStand(const std::string& ordner, Schritt& s, bool da, Sicherungen vorher) {
  // Three cases: the first change of an existing file moves it to the backup; the first change of
  // a missing file leaves a marker; a later change of an existing file moves it to .kelvora-alt
  // for this run only. A recorded state with no current file needs no step.
  bool aufgezeichnet = vorher.Backup || vorher.Marker;
  if (!aufgezeichnet && da) {
    if (auto r = umbenennen(s.Ziel, s.Ziel + std::string(BackupEndung)); !r) {
      return aenderFehler(ordner, s.Name, "gesichert", r.error());
    }
    // BakNeu tells the rollback and the Ergebnis that this run created the backup.
    s.BakNeu = true;
  } else if (!aufgezeichnet) {
    KELVORA_PRUEFE(legeMarkerAn(ordner, s));
  } else if (da) {
    std::string alt = s.Ziel + std::string(AltEndung);
    if (auto r = umbenennen(s.Ziel, alt); !r) return aenderFehler(ordner, s.Name, "ersetzt", r.error());
    // Alt is set only after the rename succeeded, so the rollback and the final deletion touch
    // only a copy that exists.
    s.Alt = alt;
  }
  return ok();
}

// Puts one file in place; the step enters `schritte` before its first change.
Status installiereDatei(const std::string& ordner, const DateiStatus& st, Gestaged& g,
                        std::vector<Schritt>& schritte, Ergebnis& e) {
  auto gestaged = g.find(st.Name);
  if (gestaged == g.end()) return fehler("interne Prüfung: %s nicht entpackt", st.Name);
  Schritt neu;
  neu.Name = st.Name;
  neu.Ziel = verbinde(ordner, st.Name);
  // Both reads happen before the step is recorded, so a failure here leaves nothing to undo for
  // this file.
  bool da = KELVORA_TRY(existiert(neu.Ziel));
  Sicherungen vorher = KELVORA_TRY(sicherungen(neu.Ziel));
  // The step enters the list before any change, so mitZuruecklegen sees it even when a later
  // rename fails; s refers into the vector, which does not grow again in this call.
  schritte.push_back(std::move(neu));
  Schritt& s = schritte.back();

  // Read before the current file is moved aside; the staged file is owner-only.
  if (auto r = uebertrageRechte(gestaged->second, s.Ziel); !r)
    return aenderFehler(ordner, s.Name, "ersetzt", r.error());
  KELVORA_PRUEFE(sichereVorigenStand(ordner, s, da, vorher));
  // Gesetzt is set only once the staged file is at the client name; erasing it from g shows the
  // caller that it is no longer staged.
  if (auto r = umbenennen(gestaged->second, s.Ziel); !r)
    return aenderFehler(ordner, s.Name, "ersetzt", r.error());
  s.Gesetzt = true;
  g.erase(gestaged);

  (da ? e.Ersetzt : e.NeuAngelegt).push_back(s.Name);
  if (s.BakNeu) e.Gesichert.push_back(s.Name);
  return ok();
}

}  // namespace

Resultat<Ergebnis> Installieren(const std::string& ordner, const std::vector<DateiStatus>& status,
                                Gestaged& g) {
  KELVORA_PRUEFE(pruefeEigeneEintraege(ordner));
  Ergebnis e;
  std::vector<Schritt> schritte;
  for (const auto& st : status) {
    // Current files are skipped, so a list that is all current changes nothing.
    if (st.Zustand == Zustand::Aktuell) continue;
    if (auto r = installiereDatei(ordner, st, g, schritte, e); !r)
      return mitZuruecklegen(r.error(), schritte);
  }
  // The contents from before this run go only once the new names are on disk;
  // if that cannot be made sure, they stay for the next clean-up.
  if (synchronOrdner(ordner)) {
    // A copy that cannot be deleted is left in place; the next aufraeumen drops it, because a
    // backup or marker then exists.
    for (const auto& s : schritte) {
      if (!s.Alt.empty()) (void)entfernen(s.Alt);
    }
  }
  return e;
}

}  // namespace kelvora::kern
