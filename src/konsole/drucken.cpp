/*
 * Turns a check, an installation result and a patcher offer into German text lines on a stream.
 * druckePruefung and druckeAngebot both use druckeNeuigkeiten for release notes, which indents
 * each non-empty line by two spaces. druckeErgebnis prints one comma-joined line for each list of
 * changes that is not empty. None of these functions flushes the stream.
 */
#include "konsole/drucken.hpp"

#include <algorithm>

#include "kelvora/konstanten.hpp"
#include "kern/grundlagen/format.hpp"
#include "kern/spielordner/dateien.hpp"
#include "kern/spielordner/installieren.hpp"

namespace kelvora::konsole {

namespace {

// What the publisher says is new: a title line, then the text indented.
void druckeNeuigkeiten(std::ostream& aus, std::string_view titel, std::string_view text) {
  if (text.empty()) return;
  aus << titel << '\n';
  std::size_t anfang = 0;
  // With <=, a last line without a newline is still printed. For "a\nb": "a", then anfang=2, then
  // "b", then anfang=4 and the loop stops. A text ending in '\n' prints one final empty line.
  while (anfang <= text.size()) {
    // find gives npos when no newline is left; the min clamps that to the text's end.
    const std::size_t ende = std::min(text.find('\n', anfang), text.size());
    const std::string_view zeile = text.substr(anfang, ende - anfang);
    // Empty lines get no indent, so they carry no trailing spaces.
    aus << (zeile.empty() ? "" : "  ") << zeile << '\n';
    anfang = ende + 1;
  }
}

}  // namespace

void druckePruefung(std::ostream& aus, const kern::Pruefung& p, std::string_view installiert) {
  // An empty remembered release shows as "unbekannt".
  aus << kern::format("Installiert: %s, auf dem Server: %s (erstellt %s)\n",
                      installiert.empty() ? std::string_view("unbekannt") : installiert, p.Manifest.Release,
                      p.Manifest.Created);
  aus << kern::format("Signatur: gültig (%s)\n", kern::Bezeichnung(p.Signatur));
  for (const kern::DateiStatus& d : p.Dateien)
    aus << kern::format("  %-14s %s\n", d.Name, kern::text(d.Zustand));
  // The notes belong to a release still to be installed.
  if (p.UpdateNoetig)
    druckeNeuigkeiten(aus, kern::format("Neu in %s:", p.Manifest.Release), p.Manifest.Notes);
  for (const std::string& h : p.Hinweise) aus << h << '\n';
}

void druckeErgebnis(std::ostream& aus, const kern::Ergebnis& e) {
  const auto zeile = [&aus](std::string_view titel, const std::vector<std::string>& namen,
                            std::string_view endung = {}) {
    if (namen.empty()) return;
    aus << titel << ": ";
    // endung is appended to every name, for example the backup suffix after each saved file.
    for (std::size_t i = 0; i < namen.size(); ++i) aus << (i == 0 ? "" : ", ") << namen[i] << endung;
    aus << '\n';
  };
  zeile("Ersetzt", e.Ersetzt);
  zeile("Neu angelegt", e.NeuAngelegt);
  zeile("Original gesichert als", e.Gesichert, kern::BackupEndung);
  zeile("Wiederhergestellt", e.Wiederhergest);
  zeile("Entfernt (fehlte vor dem Patcher)", e.Entfernt);
}

void druckeAngebot(std::ostream& aus, const std::optional<kern::PatcherDatei>& angebot) {
  if (!angebot) return;
  aus << kern::format(
      "Neue Patcher-Version %s verfügbar (diese Version: %s). Aktualisieren mit --konsole --selbst-update "
      "(die "
      "Clientdateien sind davon unabhängig).\n",
      angebot->Version, kern::PatcherVersion);
  druckeNeuigkeiten(aus, kern::format("Neu in Version %s:", angebot->Version), angebot->Notes);
}

}  // namespace kelvora::konsole
