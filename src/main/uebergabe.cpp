#include "main/uebergabe.hpp"

#include <iostream>
#include <memory>

#include "kern/kontext.hpp"
#include "kern/laden.hpp"
#include "konsole/konsole.hpp"
#include "main/plattform.hpp"
#include "main/start.hpp"

namespace kelvora {

int konsoleAusfuehren(const Optionen& o) {
  const konsole::Auftrag auftrag{o.Ordner,       o.ManifestURL, o.KonfigPfad,  o.NurPruefen,
                                 o.Rueckgaengig, o.Spielen,     o.SelbstUpdate};
  // A downloader with default settings; the game starts and a new version is
  // probed the core's default way.
  const konsole::Hilfen hilfen{std::make_shared<const kern::Lader>(), {}, eigeneExe(), {}};
  // A console run ends only by finishing, so its context is never cancelled.
  return konsole::Ausfuehren(kern::Kontext::hintergrund(), auftrag, hilfen, std::cout);
}

// This build does not contain the window yet. It says so and fails, so no
// caller ever takes a run that did not happen for a success.
int fensterStarten(const Optionen&, const std::vector<std::string>&) {
  zeigeFehler("das Patcher-Fenster ist in diesem Build noch nicht enthalten");
  return 2;
}

}  // namespace kelvora
