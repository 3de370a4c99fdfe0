#include "main/uebergabe.hpp"

#include <iostream>
#include <memory>

#include "kern/grundlagen/kontext.hpp"
#include "kern/netz/laden.hpp"
#include "konsole/konsole.hpp"
#include "main/ordnerdialog.hpp"
#include "main/start.hpp"

namespace kelvora {

int konsoleAusfuehren(const Optionen& o) {
  const konsole::Auftrag auftrag{
      .Lauf = o.Lauf, .Rueckgaengig = o.Rueckgaengig, .Spielen = o.Spielen, .SelbstUpdate = o.SelbstUpdate};
  // A downloader with default settings; the game starts and a new version is
  // probed the core's default way.
  konsole::Hilfen hilfen;
  hilfen.Lader = std::make_shared<const kern::Lader>();
  hilfen.OrdnerWaehlen = konsolenOrdnerdialog();
  hilfen.Exe = eigeneExe();
  // A console run ends only by finishing, so its context is never cancelled.
  return konsole::Ausfuehren(kern::Kontext::hintergrund(), auftrag, hilfen, std::cout);
}

}  // namespace kelvora
