// The page protocol's messages: a command, its reply, a progress record, and
// the fixed link targets the page may open.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "kern/grundlagen/fehler.hpp"
#include "kern/grundlagen/json.hpp"

namespace kelvora::steuerung {

// One command from the page.
struct Anfrage {
  std::int64_t ID = 0;  // chosen by the page, copied into the reply
  std::string Befehl;
  std::string Daten;  // the raw JSON text of "daten", unparsed; empty when absent
};

// The reply to one command.
struct Antwort {
  std::int64_t ID = 0;
  bool OK = false;
  std::string Daten;   // encoded JSON value; empty when there is no data
  std::string Fehler;  // the error's full text when OK is false
};

// A message of the core (Text) or a download progress report (Geladen,
// Gesamt), with the rate in bytes per second and the seconds left once they
// can be told (else -1).
struct Fortschritt {
  std::string Text;
  std::int64_t Geladen = 0;
  std::int64_t Gesamt = 0;
  std::int64_t Rate = -1;
  std::int64_t Rest = -1;
};

// JSON forms for the page: "id", "ok", "daten" (left out when absent),
// "fehler" (left out when empty); "text" (left out when empty), "geladen",
// "gesamt", "rate" and "rest" (both left out while unknown).
void schreibeJson(kern::json::Schreiber& s, const Antwort& a);
void schreibeJson(kern::json::Schreiber& s, const Fortschritt& f);

// The fixed link targets the page may open: "kelvora", "quelltext", "webview2".
extern const std::map<std::string, std::string, std::less<>> Links;

// Parses one page message. Keys match without regard to letter case, other
// keys are ignored. On a parse error the fields read so far come back with it.
kern::Teilergebnis<Anfrage> LiesAnfrage(std::string_view text);

// True for commands that must run on the window thread ("ordner_waehlen").
bool ImOberflaechenThread(std::string_view befehl);

}  // namespace kelvora::steuerung
