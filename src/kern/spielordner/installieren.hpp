// Putting staged files in place of the client files with a record of the state
// from before the patcher (backup or marker), all or nothing, and the names
// that record lives under.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kern/grundlagen/fehler.hpp"
#include "kern/spielordner/dateien.hpp"
#include "kern/spielordner/ergebnis.hpp"
#include "kern/spielordner/zip.hpp"

namespace kelvora::kern {

// Beside a client file: its content from before the patcher first replaced it …
inline constexpr std::string_view BackupEndung = ".vor-kelvora.bak";
// … or the empty marker saying that it did not exist before the patcher made it …
inline constexpr std::string_view MarkerEndung = ".vor-kelvora.fehlte";
// … and, only while a run replaces it, its content from before that run.
inline constexpr std::string_view AltEndung = ".kelvora-alt";

// Whether anything is at `p` (file, folder or link).
Resultat<bool> existiert(const std::string& p);
// Removes the file `p`; nothing there counts as removed.
Status entferneWennDa(const std::string& p);

struct Sicherungen {
  bool Backup = false;
  bool Marker = false;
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

}  // namespace kelvora::kern
