// Serving one command: the light commands without the operation lock, every
// other command under it.
#include "steuerung/steuerung.hpp"

#include <map>

#include "assets/assets.hpp"
#include "kern/grundlagen/format.hpp"
#include "steuerung/befehl.hpp"
#include "steuerung/laeufe.hpp"
#include "steuerung/meldungen.hpp"
#include "steuerung/ordner.hpp"
#include "steuerung/patcher.hpp"
#include "steuerung/rueckgaengig.hpp"

namespace kelvora::steuerung {

namespace {

Befehl befehl(std::string_view name) {
  static const std::map<std::string, Befehl, std::less<>> befehle = {
      {"start", &start},
      {"ordner_waehlen", &ordnerWaehlen},
      {"pruefen", &pruefen},
      {"spielen", &spielen},
      {"rueckgaengig", &rueckgaengig},
      {"aktualisieren", &aktualisieren},
      {"patcher_aktualisieren", &patcherAktualisieren},
  };
  auto it = befehle.find(name);
  return it == befehle.end() ? nullptr : it->second;
}

// The licence of the page's font, as it is built into the program.
Ausgang lizenz() {
  const assets::Fund datei = assets::Datei("fonts/OFL.txt");
  if (!datei.Gefunden) return kern::Fehler::neu("Lizenztext fehlt");
  return Antwortdaten().text("text", datei.Inhalt);
}

}  // namespace

Antwort Steuerung::Bearbeite(const kern::Kontext& ctx, const Anfrage& anfrage) {
  Ausgang aus = bearbeite(ctx, anfrage);
  Antwort a{.ID = anfrage.ID, .OK = !aus.Fehler, .Daten = {}, .Fehler = {}};
  if (aus.Fehler) {
    // The page offers a special explanation when the manifest cannot be trusted.
    if (kern::ist(aus.Fehler, kern::ErrSignatur) || kern::ist(aus.Fehler, kern::ErrKeinePruefschluessel)) {
      if (!aus.Daten) aus.Daten.emplace();
      aus.Daten->wahrheit("signaturfehler", true);
    }
    a.Fehler = aus.Fehler.text();
  }
  if (aus.Daten) a.Daten = aus.Daten->json();
  return a;
}

Ausgang Steuerung::bearbeite(const kern::Kontext& ctx, const Anfrage& anfrage) {
  // The light commands work while an operation runs.
  if (anfrage.Befehl == "link") return link(anfrage);
  if (anfrage.Befehl == "abbrechen") return Antwortdaten().wahrheit("abgebrochen", Abbrechen());
  if (anfrage.Befehl == "lizenz") return lizenz();

  std::unique_lock sperre(mu_, std::try_to_lock);
  if (!sperre.owns_lock()) return kern::Fehler(kern::ErrBeschaeftigt);
  // Every operation is one run on the remembered folder; it reads the settings.
  auto lauf = kern::Lauf::Beginne(ablauf());
  if (!lauf) return lauf.error();
  Befehl b = befehl(anfrage.Befehl);
  if (b == nullptr) return kern::fehler("unbekannter Befehl %q", anfrage.Befehl);
  return b(*this, abbruch_, ctx, *lauf);
}

kern::Ablauf Steuerung::ablauf() const {
  kern::Ablauf a(Parameter);
  a.Lader = std::make_shared<const kern::Lader>(Lader);
  a.Meldung = meldungAn(Fortschritt);
  a.Fortschritt = gedrosseltAn(Fortschritt);
  return a;
}

Ausgang Steuerung::link(const Anfrage& anfrage) const {
  std::string ziel;
  if (auto daten = kern::json::lies(anfrage.Daten); daten && daten->Art == kern::json::Wert::Art::Objekt) {
    if (!kern::json::lies(*daten, "ziel", ziel)) ziel.clear();
  }
  auto adresse = Links.find(ziel);
  if (adresse == Links.end() || !P.OeffneLink) return kern::Fehler::neu("unbekannter Link");
  return {Antwortdaten(), P.OeffneLink(adresse->second).fehler()};
}

bool Steuerung::Abbrechen() { return abbruch_.abbrechen(); }

}  // namespace kelvora::steuerung
