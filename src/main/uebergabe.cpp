#include "main/uebergabe.hpp"

#include <iostream>

#include "fenster/fenster.hpp"
#include "main/plattform.hpp"
#include "main/start.hpp"
#include "steuerung/steuerung.hpp"

namespace kelvora {

// This build does not contain the console run yet. It says so and fails, so
// no caller ever takes a run that did not happen for a success.

int konsoleAusfuehren(const Optionen&) {
  std::cout << "FEHLER: die Konsolenausführung ist in diesem Build noch nicht enthalten\n" << std::flush;
  return 2;
}

int fensterStarten(const Optionen& o, const std::vector<std::string>& args) {
  // The controller lives as long as the process, never destroyed: page
  // commands still running on their own tasks when the window has closed
  // keep using it.
  static auto* const st = new steuerung::Steuerung();
  st->KonfigPfad = o.KonfigPfad;
  st->ManifestURL = o.ManifestURL;
  st->NurPruefen = o.NurPruefen;
  st->Exe = eigeneExe();
  return fenster::Starte(*st, args);
}

}  // namespace kelvora
