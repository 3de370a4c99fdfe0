/*
 * Undoes one installation run's steps from last to first, each according to its flags. It renames
 * the backup or the moved-aside previous file back over the target, or, where no file existed
 * before, deletes the new file and then the marker. A failure does not stop the walk; each one
 * yields a description, and mitZuruecklegen folds these into the original error's message.
 */
#include "kern/spielordner/zuruecklegen.hpp"

#include <string>
#include <vector>

#include "kern/grundlagen/format.hpp"
#include "kern/spielordner/installieren.hpp"
#include "kern/system/dateisystem.hpp"

namespace kelvora::kern {

namespace {

// Puts one step's file back; returns what could not be put back, or nothing.
std::string legeZurueck(const Schritt& s) {
  // BakNeu takes precedence; Alt, Gesetzt and FehlteNeu are then not looked at.
  if (s.BakNeu) {
    if (!umbenennen(s.Ziel + std::string(BackupEndung), s.Ziel)) {
      return format("%s (Original in %s)", s.Name, s.Name + std::string(BackupEndung));
    }
    return {};
  }
  // Without a backup, a previous state moved to Alt is renamed back over the target.
  if (!s.Alt.empty()) {
    if (!umbenennen(s.Alt, s.Ziel))
      return format("%s (voriger Stand in %s)", s.Name, s.Name + std::string(AltEndung));
    return {};
  }
  // The file did not exist before this run: take the new one away, then the marker.
  if (s.Gesetzt && !entferneWennDa(s.Ziel))
    return format("%s (fehlte vorher, neue Datei nicht entfernt)", s.Name);
  if (s.FehlteNeu && !entferneWennDa(s.Ziel + std::string(MarkerEndung))) {
    return format("%s (Markierung %s nicht entfernt)", s.Name, s.Name + std::string(MarkerEndung));
  }
  return {};
}

}  // namespace

std::vector<std::string> zuruecklegen(const std::vector<Schritt>& schritte) {
  std::vector<std::string> offen;
  for (auto s = schritte.rbegin(); s != schritte.rend(); ++s) {
    if (std::string rest = legeZurueck(*s); !rest.empty()) offen.push_back(std::move(rest));
  }
  return offen;
}

Fehler mitZuruecklegen(const Fehler& err, const std::vector<Schritt>& schritte) {
  std::vector<std::string> offen = zuruecklegen(schritte);
  if (offen.empty()) return fehler("%w. Alle Dateien wurden zurückgelegt, es wurde nichts geändert", err);
  std::string liste;
  // The items are joined with "; ", for example "a (…); b (…)".
  for (const auto& eintrag : offen) liste += (liste.empty() ? "" : "; ") + eintrag;
  return fehler(
      "%w. Zurücklegen unvollständig: %s. "
      "Sicherungen bleiben erhalten; ein neuer Versuch oder „Rückgängig“ setzt dort an",
      err, liste);
}

}  // namespace kelvora::kern
