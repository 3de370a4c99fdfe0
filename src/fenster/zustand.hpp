// What the window's parts share on every system: the controller, the queue to
// the window thread, the counters and flags that closing depends on, and the
// rules for a message from the page and for a request to close. Each system's
// host defines the three window-thread functions declared here.
#pragma once

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fenster/dialoge.hpp"
#include "fenster/warteschlange.hpp"
#include "kern/grundlagen/kontext.hpp"
#include "steuerung/steuerung.hpp"

namespace kelvora::fenster {

// The page's background colour (red, green, blue), which the window and the
// web view show until the page paints.
inline constexpr int seitenHintergrund[3] = {15, 18, 24};

// The information shown when the player closes the window while client files
// are being replaced or put back.
inline constexpr std::string_view dateienWerdenErsetzt =
    "Die Dateien werden gerade ersetzt bzw. zurückgestellt. Bitte warten, bis das abgeschlossen ist.";

struct FensterZustand {
  FensterZustand(steuerung::Steuerung& s, kern::Kontext c) : st(s), ctx(std::move(c)) {}

  steuerung::Steuerung& st;
  // Every page command runs under it; cancelled when the window run ends.
  kern::Kontext ctx;
  Warteschlange warteliste;
  // Page commands being processed on background tasks.
  std::atomic<int> laeuft{0};
  // Closing was asked for while commands ran; close when `laeuft` reaches 0.
  std::atomic<bool> schliessen{false};
  // Closing has started; set exactly once.
  std::atomic<bool> zu{false};
  // The failure to answer a page request has been reported; set exactly once.
  std::atomic<bool> ohneAntwort{false};
};

// Queues `fn` for the window thread; callable from any task, never waits.
void imFensterThread(std::function<void()> fn);

// Calls the page function `funktion` with the JSON value `json` (already
// encoded with the program's escaping), on the window thread.
void sende(std::string_view funktion, std::string json);

// Closes the window; window thread only; only the first call does anything.
void schliesse();

// Runs `arbeit` on the window thread and waits for its result; for the
// callbacks that background tasks call but that belong on the window thread.
template <class T>
T imFensterThreadWarten(std::function<T()> arbeit) {
  auto versprechen = std::make_shared<std::promise<T>>();
  auto zukunft = versprechen->get_future();
  imFensterThread([versprechen, arbeit = std::move(arbeit)] { versprechen->set_value(arbeit()); });
  return zukunft.get();
}

// The script that calls the page function `funktion` with `json`.
std::string skriptAufruf(std::string_view funktion, std::string_view json);

// Sends one progress record to the page.
void sendeFortschritt(const steuerung::Fortschritt& fortschritt);

// Fills the controller's platform callbacks and progress sink: the folder
// dialog owned by the window `besitzer` names, opened at the remembered
// folder; links opened on the window thread; the restart with the same
// `args`; closing from any task.
void fuellePlattform(FensterZustand& f, const std::vector<std::string>& args,
                     std::function<Besitzer()> besitzer);

// One message from the page (window thread): a command that opens a dialog
// is queued to the window thread, to run after the web view's event handler
// has returned; every other one runs on a background task of its own; the
// reply goes back through `sende`. A text that is no request, or names no
// command, is dropped without a reply.
void nachrichtErhalten(FensterZustand& f, std::string_view text);

// The player asks to close the window (window thread). It closes at once when
// no command runs; running commands are asked to stop and the window closes
// after the last reply. False when the window stays open because client files
// are being replaced; the caller then shows `dateienWerdenErsetzt`.
bool schliessenErbeten(FensterZustand& f);

}  // namespace kelvora::fenster
