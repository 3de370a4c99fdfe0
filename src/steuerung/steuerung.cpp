// Serving one command: the light commands without the operation lock, every
// other command under it, and the cancellation state shared with Abbrechen.
#include "steuerung/steuerung.hpp"

#include "assets/assets.hpp"
#include "kern/grundlagen/format.hpp"
#include "steuerung/intern.hpp"

namespace kelvora::steuerung {

Antwort Steuerung::Bearbeite(const kern::Kontext& ctx, const Anfrage& anfrage) {
  Ausgang aus = bearbeite(ctx, anfrage);
  Antwort a{.ID = anfrage.ID, .OK = !aus.fehler, .Daten = {}, .Fehler = {}};
  if (aus.fehler) {
    // The page offers a special explanation when the manifest cannot be trusted.
    if (kern::ist(aus.fehler, kern::ErrSignatur) || kern::ist(aus.fehler, kern::ErrKeinePruefschluessel)) {
      if (!aus.daten) aus.daten.emplace();
      aus.daten->wahrheit("signaturfehler", true);
    }
    a.Fehler = aus.fehler.text();
  }
  if (aus.daten) a.Daten = aus.daten->json();
  return a;
}

Steuerung::Ausgang Steuerung::bearbeite(const kern::Kontext& ctx, const Anfrage& anfrage) {
  // The light commands work while an operation runs.
  if (anfrage.Befehl == "link") return link(anfrage);
  if (anfrage.Befehl == "abbrechen") return Antwortdaten().wahrheit("abgebrochen", Abbrechen());
  if (anfrage.Befehl == "lizenz") return lizenz();

  std::unique_lock sperre(mu, std::try_to_lock);
  if (!sperre.owns_lock()) return kern::Fehler(kern::ErrBeschaeftigt);
  // Every operation is one run on the remembered folder; it reads the settings.
  auto lauf = kern::Lauf::Beginne(ablauf());
  if (!lauf) return lauf.error();
  Befehl b = befehl(anfrage.Befehl);
  if (b == nullptr) return kern::fehler("unbekannter Befehl %q", anfrage.Befehl);
  return (this->*b)(ctx, *lauf);
}

Steuerung::Befehl Steuerung::befehl(std::string_view name) {
  static const std::map<std::string, Befehl, std::less<>> befehle = {
      {"start", &Steuerung::start},
      {"ordner_waehlen", &Steuerung::ordnerWaehlen},
      {"pruefen", &Steuerung::pruefen},
      {"spielen", &Steuerung::spielen},
      {"rueckgaengig", &Steuerung::rueckgaengig},
      {"aktualisieren", &Steuerung::aktualisieren},
      {"patcher_aktualisieren", &Steuerung::patcherAktualisieren},
  };
  auto it = befehle.find(name);
  return it == befehle.end() ? nullptr : it->second;
}

Steuerung::Ausgang Steuerung::link(const Anfrage& anfrage) {
  std::string ziel;
  if (auto daten = kern::json::lies(anfrage.Daten); daten && daten->art == kern::json::Wert::Art::Objekt) {
    if (!kern::json::lies(*daten, "ziel", ziel)) ziel.clear();
  }
  auto adresse = Links.find(ziel);
  if (adresse == Links.end() || !P.OeffneLink) return kern::Fehler::neu("unbekannter Link");
  return {Antwortdaten(), P.OeffneLink(adresse->second).fehler()};
}

// The licence of the page's font, as it is built into the program.
Steuerung::Ausgang Steuerung::lizenz() {
  const assets::Fund datei = assets::Datei("fonts/OFL.txt");
  if (!datei.gefunden) return kern::Fehler::neu("Lizenztext fehlt");
  return Antwortdaten().text("text", datei.inhalt);
}

// ---- Cancellation -------------------------------------------------------------

Steuerung::Operation Steuerung::beginne(const kern::Kontext& ctx) {
  kern::Kontext kontext = ctx.mitAbbruch();
  {
    std::lock_guard g(amu);
    abbrechen = [kontext] { kontext.abbrechen(); };
    ersetzt = false;
  }
  return Operation(*this, std::move(kontext));
}

Steuerung::Operation::~Operation() {
  {
    std::lock_guard g(s_.amu);
    s_.abbrechen = nullptr;
    s_.ersetzt = false;
  }
  kontext_.abbrechen();
}

void Steuerung::Operation::unumkehrbar() {
  std::lock_guard g(s_.amu);
  s_.ersetzt = true;
}

std::function<bool()> Steuerung::vorDemErsetzen(const kern::Kontext& ctx) {
  // Test and change under one lock: a cancel request is either honoured before
  // replacing starts or refused after.
  return [this, ctx] {
    std::lock_guard g(amu);
    if (ctx.beendet()) return false;
    ersetzt = true;
    return true;
  };
}

bool Steuerung::Abbrechen() {
  std::lock_guard g(amu);
  if (ersetzt) return false;
  if (abbrechen) abbrechen();
  return true;
}

}  // namespace kelvora::steuerung
