#include "konsole/drucken.hpp"

#include "kelvora/konstanten.hpp"
#include "kern/grundlagen/format.hpp"
#include "kern/spielordner/dateien.hpp"
#include "kern/spielordner/installieren.hpp"

namespace kelvora::konsole {

void druckePruefung(std::ostream& aus, const kern::Pruefung& p, std::string_view installiert) {
  aus << kern::format("Installiert: %s, auf dem Server: %s (erstellt %s)\n",
                      installiert.empty() ? std::string_view("unbekannt") : installiert, p.Manifest.Release,
                      p.Manifest.Created);
  aus << kern::format("Signatur: gültig (%s)\n", kern::Bezeichnung(p.Signatur));
  for (const kern::DateiStatus& d : p.Dateien)
    aus << kern::format("  %-14s %s\n", d.Name, kern::text(d.Zustand));
  for (const std::string& h : p.Hinweise) aus << h << '\n';
}

void druckeErgebnis(std::ostream& aus, const kern::Ergebnis& e) {
  const auto zeile = [&aus](std::string_view titel, const std::vector<std::string>& namen,
                            std::string_view endung = {}) {
    if (namen.empty()) return;
    aus << titel << ": ";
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
}

}  // namespace kelvora::konsole
