// The page protocol's messages: reading a command, writing replies and
// progress records, and the fixed link targets.
#include "kelvora/konstanten.hpp"
#include "kern/grundlagen/format.hpp"
#include "steuerung/steuerung.hpp"

namespace kelvora::steuerung {

namespace {

// The JSON text of a parsed value. Numbers keep their lexeme and objects keep
// every member in order, so the value reads back as the page sent it.
void schreibeWert(kern::json::Schreiber& s, const kern::json::Wert& w) {
  using Art = enum kern::json::Wert::Art;
  switch (w.Art) {
    case Art::Null:
      s.null();
      break;
    case Art::Wahrheit:
      s.wahrheit(w.Wahrheit);
      break;
    case Art::Zahl:
      s.roh(w.Text);
      break;
    case Art::Text:
      s.text(w.Text);
      break;
    case Art::Liste:
      s.listeAnfang();
      for (const auto& e : w.Liste) schreibeWert(s, e);
      s.listeEnde();
      break;
    case Art::Objekt:
      s.objektAnfang();
      for (const auto& [name, e] : w.Objekt) {
        s.schluessel(name);
        schreibeWert(s, e);
      }
      s.objektEnde();
      break;
  }
}

}  // namespace

const std::map<std::string, std::string, std::less<>> Links = {
    {"kelvora", std::string(kern::Webseite)},
    {"quelltext", std::string(kern::Webseite) + "patcher/Kelvora-Patcher-1.0.0-quelltext.zip"},
    {"webview2", std::string(kern::WebView2Seite)},
};

kern::Teilergebnis<Anfrage> LiesAnfrage(std::string_view text) {
  Anfrage a;
  auto wert = kern::json::lies(text);
  if (!wert) return {a, kern::fehler("Anfrage ist kein gültiges JSON: %v", wert.error().Beschreibung)};
  if (wert->Art != kern::json::Wert::Art::Objekt) {
    if (auto s = kern::json::erwarteObjekt(*wert, "Anfrage"); !s) return {a, s.error()};
    return {a, {}};  // null: nothing to fill, as for an empty object
  }
  // Like a field-by-field decoder: a field of the wrong type is reported, the
  // others are still read.
  kern::Fehler erster;
  auto merke = [&](kern::Status s) {
    if (!s && !erster) erster = s.error();
  };
  merke(kern::json::lies(*wert, "id", a.ID));
  merke(kern::json::lies(*wert, "befehl", a.Befehl));
  merke(kern::json::jedesFeld(*wert, "daten", [&](const kern::json::Wert& d) {
    kern::json::Schreiber s;
    schreibeWert(s, d);
    a.Daten = s.ergebnis();
    return kern::ok();
  }));
  return {a, erster};
}

bool ImOberflaechenThread(std::string_view befehl) { return befehl == "ordner_waehlen"; }

void schreibeJson(kern::json::Schreiber& s, const Antwort& a) {
  s.objektAnfang();
  s.schluessel("id").zahl(a.ID);
  s.schluessel("ok").wahrheit(a.OK);
  if (!a.Daten.empty()) s.schluessel("daten").roh(a.Daten);
  if (!a.Fehler.empty()) s.schluessel("fehler").text(a.Fehler);
  s.objektEnde();
}

void schreibeJson(kern::json::Schreiber& s, const Fortschritt& f) {
  s.objektAnfang();
  if (!f.Text.empty()) s.schluessel("text").text(f.Text);
  s.schluessel("geladen").zahl(f.Geladen);
  s.schluessel("gesamt").zahl(f.Gesamt);
  if (f.Rate >= 0) s.schluessel("rate").zahl(f.Rate);
  if (f.Rest >= 0) s.schluessel("rest").zahl(f.Rest);
  s.objektEnde();
}

}  // namespace kelvora::steuerung
