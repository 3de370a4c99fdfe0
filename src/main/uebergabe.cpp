#include "main/uebergabe.hpp"

#include <iostream>
#include <memory>

#include "fenster/fenster.hpp"
#include "kern/kontext.hpp"
#include "kern/laden.hpp"
#include "konsole/konsole.hpp"
#include "main/plattform.hpp"
#include "main/start.hpp"
#include "steuerung/steuerung.hpp"

namespace kelvora {

int konsoleAusfuehren(const Optionen& o) {
  const konsole::Auftrag auftrag{o.Ordner,       o.ManifestURL, o.KonfigPfad,  o.NurPruefen,
                                 o.Rueckgaengig, o.Spielen,     o.SelbstUpdate};
  // A downloader with default settings; the game starts and a new version is
  // probed the core's default way.
  konsole::Hilfen hilfen;
  hilfen.Lader = std::make_shared<const kern::Lader>();
  hilfen.OrdnerWaehlen = konsolenOrdnerdialog();
  hilfen.Exe = eigeneExe();
  // A console run ends only by finishing, so its context is never cancelled.
  return konsole::Ausfuehren(kern::Kontext::hintergrund(), auftrag, hilfen, std::cout);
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
