// The controller between the patcher page and the update core: it reads the
// page's commands, runs at most one operation on the client folder, the
// manifest or the patcher at a time, passes messages and download progress on,
// lets a running operation be cancelled until files are being replaced, and
// shows what each run did to the settings file.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "kern/grundlagen/fehler.hpp"
#include "kern/grundlagen/kontext.hpp"
#include "kern/laeufe/ablauf.hpp"
#include "kern/laeufe/laufparameter.hpp"
#include "kern/laeufe/spielstart.hpp"
#include "kern/netz/laden.hpp"
#include "kern/selbstupdate/selbstupdate.hpp"
#include "steuerung/abbruch.hpp"
#include "steuerung/nachrichten.hpp"

namespace kelvora::steuerung {

struct Ausgang;  // the reply data and error of one command (steuerung/befehl.hpp)

// What the controller needs from the desktop. Every callback may be absent.
struct Plattform {
  // Asks the user for the client folder, opening at `start` (the remembered
  // one, or "" for none); "" without error means cancelled. Runs on the
  // window thread.
  std::function<kern::Resultat<std::string>(const std::string& start)> OrdnerWaehlen;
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

// The controller. One per process; it lives as long as the window.
class Steuerung {
 public:
  Steuerung() = default;
  explicit Steuerung(kern::Laufparameter parameter) : Parameter(std::move(parameter)) {}

  // Every operation is a run with these; check-only refuses the commands
  // that change files.
  kern::Laufparameter Parameter;

  // This process is the new version a self-update started: the next "start"
  // says so, once, and a page loaded again after a crash does not.
  mutable std::atomic<bool> NachSelbstUpdate{false};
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
  Ausgang bearbeite(const kern::Kontext& ctx, const Anfrage& anfrage);
  Ausgang link(const Anfrage& anfrage) const;
  kern::Ablauf ablauf() const;

  std::mutex mu_;  // held by the running operation; only ever tried; taken before abbruch_'s lock
  Abbruch abbruch_;
};

}  // namespace kelvora::steuerung
