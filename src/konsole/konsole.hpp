// The console front end: one check, update, undo or self-update driven from
// the command line, with plain German lines on one output and an exit code.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "kern/echtheit/manifest.hpp"
#include "kern/grundlagen/ausgangscode.hpp"
#include "kern/grundlagen/fehler.hpp"
#include "kern/grundlagen/kontext.hpp"
#include "kern/laeufe/ablauf.hpp"
#include "kern/laeufe/lauf.hpp"
#include "kern/laeufe/laufparameter.hpp"
#include "kern/netz/laden.hpp"
#include "kern/selbstupdate/selbstupdate.hpp"
#include "kern/spielordner/installieren.hpp"
#include "konsole/drucken.hpp"

namespace kelvora::konsole {

// What the run is asked to do, from the command line.
struct Auftrag {
  kern::Laufparameter Lauf;
  bool Rueckgaengig = false;
  bool Spielen = false;
  bool SelbstUpdate = false;
};

// Whom the run asks.
struct Hilfen {
  // Absent means a downloader with default settings.
  std::shared_ptr<const kern::Lader> Lader;
  // Asks the user for the client folder when neither the command line nor the
  // settings name one; "" without an error means cancelled. Absent where no
  // dialog can be shown: the run then ends with "kein Orvandel-Ordner bekannt".
  std::function<kern::Resultat<std::string>()> OrdnerWaehlen;
  // Absent means the core's default start.
  kern::Starter Starter;
  // The running patcher's own executable; empty when it is not known.
  std::string Exe;
  // Absent means the core's standard probe of a new version.
  kern::Probe Probe;
};

// Prints the banner, runs, prints a failure as "FEHLER: …"; the exit code.
int Ausfuehren(const kern::Kontext& ctx, const Auftrag& a, const Hilfen& h, std::ostream& aus);
// The run itself; an error means Ausgangscode::Fehler.
kern::Resultat<kern::Ausgangscode> ausfuehren(const kern::Kontext& ctx, const Auftrag& a, const Hilfen& h,
                                              std::ostream& aus);
}  // namespace kelvora::konsole
