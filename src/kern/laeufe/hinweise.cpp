/*
 * Builds the notes shown before files are replaced: an ovhost.txt that differs from the package is
 * compared with the backup left by the first installation, and when there is no backup the marker
 * file decides whether a note is due.
 */
#include "kern/laeufe/hinweise.hpp"

#include "kern/spielordner/dateien.hpp"
#include "kern/spielordner/hash_datei.hpp"
#include "kern/spielordner/installieren.hpp"
#include "kern/system/pfad.hpp"

namespace kelvora::kern {

std::vector<std::string> hinweiseVorDemErsetzen(std::string_view ordner,
                                                const std::vector<DateiStatus>& dateien) {
  std::vector<std::string> hinweise;
  for (const DateiStatus& d : dateien) {
    // Only the login-server list is a file that players edit on purpose.
    if (d.Name != "ovhost.txt" || d.Zustand != Zustand::UpdateVerfuegbar) continue;
    const std::string datei = verbinde(ordner, d.Name);
    const Resultat<Hash> backup = HashDatei(datei + std::string(BackupEndung));
    if (backup) {
      // Same hash as the backup: the file is still the state from before the patcher, which the
      // backup already keeps, so no note.
      if (backup->SHA256 == d.LokalSHA256) continue;
      hinweise.emplace_back(
          "Hinweis: Die vorhandene ovhost.txt weicht vom Paket und von der Sicherung "
          "ovhost.txt.vor-kelvora.bak ab "
          "(z. B. ein eigener Server eingetragen). Beim Aktualisieren wird sie ohne weitere Sicherung "
          "überschrieben; die Sicherung behält den Stand vor der ersten Installation.");
      continue;
    }
    // A reading error other than a missing backup skips this file's note instead of failing the
    // check.
    if (!istNichtGefunden(backup.error())) continue;
    const Resultat<bool> marker = existiert(datei + std::string(MarkerEndung));
    if (marker && *marker) {
      hinweise.emplace_back(
          "Hinweis: Die vorhandene ovhost.txt weicht vom Paket ab und stammt nicht vom Stand vor dem Patcher "
          "(damals gab es keine). Beim Aktualisieren wird sie ohne Sicherung überschrieben.");
    }
    // No backup and no marker: the first installation backs the file up.
  }
  return hinweise;
}

}  // namespace kelvora::kern
