// What every system's window holds beside its own handles: the controller,
// the queue to the window thread, and the counters and flags that closing
// depends on. Each system's window record (fenster_gtk.hpp,
// fenster_windows.hpp) builds on it.
#pragma once

#include <atomic>
#include <utility>

#include "fenster/befehlsaufgaben.hpp"
#include "fenster/warteschlange.hpp"
#include "kern/grundlagen/kontext.hpp"
#include "steuerung/steuerung.hpp"

namespace kelvora::fenster {

struct FensterZustand {
  FensterZustand(steuerung::Steuerung& s, kern::Kontext c) : Steuerung(s), Kontext(std::move(c)) {}

  steuerung::Steuerung& Steuerung;
  // Every page command runs under it; cancelled when the window run ends.
  kern::Kontext Kontext;
  Warteschlange Warteliste;
  // Page commands being processed on background tasks.
  std::atomic<int> LaufendeBefehle{0};
  // Closing was asked for while commands ran; close when `LaufendeBefehle` reaches 0.
  std::atomic<bool> SchliessenVorgemerkt{false};
  // Closing has started; set exactly once.
  std::atomic<bool> Geschlossen{false};
  // The failure to answer a page request has been reported; set exactly once.
  std::atomic<bool> OhneAntwort{false};
  // The tasks of the page commands. Last: its end joins them while
  // everything above still exists.
  Befehlsaufgaben Aufgaben;
};

}  // namespace kelvora::fenster
