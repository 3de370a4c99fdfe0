// Putting staged files in place of the client files with a record of the state
// from before the patcher (backup or marker), rolling a failed run back, undoing
// everything the patcher ever changed, and repairing what a crashed run left.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kern/grundlagen/fehler.hpp"
#include "kern/grundlagen/json.hpp"
#include "kern/spielordner/dateien.hpp"
#include "kern/spielordner/zip.hpp"

namespace kelvora::kern {

// Beside a client file: its content from before the patcher first replaced it …
inline constexpr std::string_view BackupEndung = ".vor-kelvora.bak";
// … or the empty marker saying that it did not exist before the patcher made it …
inline constexpr std::string_view MarkerEndung = ".vor-kelvora.fehlte";
// … and, only while a run replaces it, its content from before that run.
inline constexpr std::string_view AltEndung = ".kelvora-alt";

// What a run changed: client file names per kind of change.
struct Ergebnis {
  std::vector<std::string> Ersetzt = {};
  std::vector<std::string> NeuAngelegt = {};
  std::vector<std::string> Gesichert = {};
  std::vector<std::string> Wiederhergest = {};
  std::vector<std::string> Entfernt = {};

  bool operator==(const Ergebnis&) const = default;
};
// JSON form: every key written, an empty list as null.
void schreibeJson(json::Schreiber& s, const Ergebnis& e);

// One file's replacement within one installation run.
struct Schritt {
  std::string name;
  std::string ziel;
  bool bakNeu = false;     // this run moved the existing file to the backup
  bool fehlteNeu = false;  // this run created the marker
  std::string alt;         // where this run moved the existing file, if it did
  bool gesetzt = false;    // the staged file is in place
};

// Whether anything is at `p` (file, folder or link).
Resultat<bool> existiert(const std::string& p);
// Removes the file `p`; nothing there counts as removed.
Status entferneWennDa(const std::string& p);

struct Sicherungen {
  bool backup = false;
  bool marker = false;
};
// Which record of the pre-patcher state exists for the client file `ziel`.
// Only a regular file is a record; anything else there is an error naming it.
Resultat<Sicherungen> sicherungen(const std::string& ziel);
// Checks every backup, marker and moved-aside name in `ordner` before anything
// changes: each is a regular file or absent.
Status pruefeEigeneEintraege(const std::string& ordner);

// Puts the staged files of every file that is not current in place; all or
// nothing. Expects the client-folder lock and a prior `aufraeumen`. Names whose
// staged file was put in place are removed from `g`.
Resultat<Ergebnis> Installieren(const std::string& ordner, const std::vector<DateiStatus>& status,
                                Gestaged& g);

// `err`, completed with what the rollback of `schritte` achieved.
Fehler mitZuruecklegen(const Fehler& err, const std::vector<Schritt>& schritte);
// Undoes the steps, last first, never stopping early; returns what could not be put back.
std::vector<std::string> zuruecklegen(const std::vector<Schritt>& schritte);

// The wording of a failed change ("gesichert", "ersetzt", "wiederhergestellt",
// "entfernt") of one client file, with the hint about a running game where it fits.
Fehler aenderFehler(std::string_view ordner, std::string_view name, std::string_view was, const Fehler& err);

// Repairs what a crashed run left behind and sweeps its temporary files.
Status aufraeumen(const std::string& ordner);

// Restores the state from before the patcher. Takes the client-folder lock.
// On an error the result lists what was already restored or deleted.
[[nodiscard]] std::pair<Ergebnis, Fehler> Rueckgaengig(const std::string& ordner);

// Whether there is a backup or marker to undo.
bool HatSicherung(const std::string& ordner);

}  // namespace kelvora::kern
