#include "fenster/bruecke.hpp"

#include "fenster/fensterthread.hpp"
#include "fenster/ordner.hpp"
#include "kern/einstellungen/konfig.hpp"
#include "kern/grundlagen/json.hpp"
#include "kern/selbstupdate/neustart.hpp"
#include "kern/selbstupdate/selbstupdate.hpp"

namespace kelvora::fenster {

std::string skriptAufruf(std::string_view funktion, std::string_view json) {
  std::string skript(funktion);
  skript += "(";
  skript += json;
  skript += ")";
  return skript;
}

void sendeFortschritt(const steuerung::Fortschritt& fortschritt) {
  kern::json::Schreiber s;
  steuerung::schreibeJson(s, fortschritt);
  sende("window.patcherFortschritt", s.ergebnis());
}

std::vector<std::string> NeustartArgumente(const std::vector<std::string>& args) {
  std::vector<std::string> neu = {"--nach-selbst-update"};
  for (const std::string& a : args) {
    const std::string_view name = std::string_view(a).substr(a.starts_with("--")  ? 2
                                                             : a.starts_with("-") ? 1
                                                                                  : 0);
    if (a.starts_with("-") && (name == "nach-selbst-update" || name.starts_with("nach-selbst-update=")))
      continue;
    neu.push_back(a);
  }
  return neu;
}

void fuellePlattform(FensterZustand& f, const std::vector<std::string>& args,
                     std::function<Besitzer()> besitzer) {
  steuerung::Plattform& p = f.Steuerung.P;
  p.OrdnerWaehlen = [besitzer = std::move(besitzer)](const std::string& start) {
    return ordnerDialog(besitzer(), start);
  };
  // Dialog libraries and the shell belong to the window thread (on Windows
  // the shell may hand the address to a COM handler of its apartment).
  p.OeffneLink = [](const std::string& adresse) {
    return imFensterThreadWarten([adresse] { return oeffneLink(adresse); });
  };
  p.Neustart = kern::Neustarter(NeustartArgumente(args));
  p.Beenden = [] { imFensterThread(schliesse); };
  f.Steuerung.Fortschritt = sendeFortschritt;
}

void nachrichtErhalten(FensterZustand& f, std::string_view text) {
  auto [anfrage, fehler] = steuerung::LiesAnfrage(text);
  if (fehler || anfrage.Befehl.empty()) return;
  auto antworten = [&f](const steuerung::Anfrage& a) {
    kern::json::Schreiber s;
    steuerung::schreibeJson(s, f.Steuerung.Bearbeite(f.Kontext, a));
    sende("window.patcherAntwort", s.ergebnis());
  };
  // The folder dialog needs the window thread and the window as its owner. It
  // opens from the queue, once the web view's event handler has returned: a
  // modal loop inside that handler is not supported.
  if (steuerung::ImOberflaechenThread(anfrage.Befehl)) {
    imFensterThread([antworten, anfrage = std::move(anfrage)] { antworten(anfrage); });
    return;
  }
  // Counted before the task starts and released after its reply is queued,
  // so a close request never sees 0 while a reply is outstanding.
  f.LaufendeBefehle.fetch_add(1);
  f.Aufgaben.starte([&f, antworten, anfrage = std::move(anfrage)] {
    antworten(anfrage);
    if (f.LaufendeBefehle.fetch_sub(1) == 1 && f.SchliessenVorgemerkt.load()) imFensterThread(schliesse);
  });
}

void fensterBeendet(FensterZustand& f) {
  f.Kontext.abbrechen();
  f.Warteliste.schliessen();
  f.Aufgaben.warteAufAlle();
}

bool schliessenErbeten(FensterZustand& f) {
  if (f.LaufendeBefehle.load() <= 0) {
    schliesse();
    return true;
  }
  if (!f.Steuerung.Abbrechen()) return false;
  f.SchliessenVorgemerkt.store(true);
  if (f.LaufendeBefehle.load() <= 0) schliesse();
  return true;
}

}  // namespace kelvora::fenster
