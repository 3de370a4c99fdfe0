// The controller between the patcher page and the update core: it reads the
// page's commands, runs at most one operation on the client folder, the
// manifest or the patcher at a time, passes messages and download progress on,
// lets a running operation be cancelled until files are being replaced, and
// shows what each run did to the settings file.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "kern/einstellungen/konfig.hpp"
#include "kern/grundlagen/fehler.hpp"
#include "kern/grundlagen/json.hpp"
#include "kern/grundlagen/kontext.hpp"
#include "kern/laeufe/ablauf.hpp"
#include "kern/laeufe/lauf.hpp"
#include "kern/netz/laden.hpp"
#include "kern/selbstupdate/selbstupdate.hpp"

namespace kelvora::steuerung {

class Antwortdaten;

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

// A message of the core (Text) or a download progress report (Geladen, Gesamt).
struct Fortschritt {
  std::string Text;
  std::int64_t Geladen = 0;
  std::int64_t Gesamt = 0;
};

// JSON forms for the page: "id", "ok", "daten" (left out when absent),
// "fehler" (left out when empty); "text" (left out when empty), "geladen", "gesamt".
void schreibeJson(kern::json::Schreiber& s, const Antwort& a);
void schreibeJson(kern::json::Schreiber& s, const Fortschritt& f);

// What the controller needs from the desktop. Every callback may be absent.
struct Plattform {
  // Asks the user for the client folder; "" without error means cancelled.
  // Runs on the window thread.
  std::function<kern::Resultat<std::string>()> OrdnerWaehlen;
  // Opens an address in the user's browser.
  std::function<kern::Status(const std::string& adresse)> OeffneLink;
  // Starts the prepared game process; absent means the core's default start.
  kern::Starter Starter;
  // Starts the new patcher version at `exe` after a self-update.
  kern::NeustartFn Neustart;
  // Ends the program; may be called from any task.
  std::function<void()> Beenden;
  // Tests a new patcher version; absent means the core's standard probe.
  kern::Probe Probe;
};

// The fixed link targets the page may open: "kelvora", "quelltext", "webview2".
extern const std::map<std::string, std::string, std::less<>> Links;

// Parses one page message. Keys match without regard to letter case, other
// keys are ignored. On a parse error the fields read so far come back with it.
[[nodiscard]] std::pair<Anfrage, kern::Fehler> LiesAnfrage(std::string_view text);

// True for commands that must run on the window thread ("ordner_waehlen").
bool ImOberflaechenThread(std::string_view befehl);

// The controller. One per process; it lives as long as the window.
class Steuerung {
 public:
  std::string KonfigPfad;
  std::string ManifestURL;  // "" means the standard manifest address
  bool NurPruefen = false;  // check-only: commands that change files are refused
  kern::Lader Lader;
  std::string Exe;  // the running executable; "" when unknown
  Plattform P;
  // Where messages and progress of a running operation go; called on its task.
  std::function<void(const steuerung::Fortschritt&)> Fortschritt;

  // Serves one command; always returns a reply. Safe to call from several
  // tasks at once: a second operation is refused at once, never queued.
  Antwort Bearbeite(const kern::Kontext& ctx, const Anfrage& anfrage);

  // Cancels the running operation unless it is past its point of no return;
  // false exactly when files are being replaced or put back right now.
  bool Abbrechen();

 private:
  struct Ausgang;   // the reply data and the error of one command
  class Operation;  // a begun operation; ends on every way out of its command
  using Befehl = Ausgang (Steuerung::*)(const kern::Kontext&, kern::Lauf&);

  Ausgang bearbeite(const kern::Kontext& ctx, const Anfrage& anfrage);
  Ausgang link(const Anfrage& anfrage);
  static Ausgang lizenz();
  Operation beginne(const kern::Kontext& ctx);
  kern::Ablauf ablauf() const;
  std::function<bool()> vorDemErsetzen(const kern::Kontext& ctx);
  Antwortdaten ordnerDaten(const kern::Konfig& k) const;
  static Befehl befehl(std::string_view name);

  Ausgang start(const kern::Kontext& ctx, kern::Lauf& lauf);
  Ausgang ordnerWaehlen(const kern::Kontext& ctx, kern::Lauf& lauf);
  Ausgang rueckgaengig(const kern::Kontext& ctx, kern::Lauf& lauf);
  Ausgang pruefen(const kern::Kontext& ctx, kern::Lauf& lauf);
  Ausgang spielen(const kern::Kontext& ctx, kern::Lauf& lauf);
  Ausgang aktualisieren(const kern::Kontext& ctx, kern::Lauf& lauf);
  Ausgang patcherAktualisieren(const kern::Kontext& ctx, kern::Lauf& lauf);

  std::mutex mu;   // held by the running operation; only ever tried
  std::mutex amu;  // guards abbrechen and ersetzt; taken after mu, never before
  std::function<void()> abbrechen;
  bool ersetzt = false;
};

}  // namespace kelvora::steuerung
