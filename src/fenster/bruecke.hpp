// The rules every window host follows between the page and the controller:
// where a command runs, when a reply is owed, and when a close request closes.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "fenster/dialoge.hpp"
#include "fenster/zustand.hpp"
#include "steuerung/nachrichten.hpp"

namespace kelvora::fenster {

// The information shown when the player closes the window while client files
// are being replaced or put back.
inline constexpr std::string_view DateienWerdenErsetzt =
    "Die Dateien werden gerade ersetzt bzw. zurückgestellt. Bitte warten, bis das abgeschlossen ist.";

// The script that calls the page function `funktion` with `json`.
std::string skriptAufruf(std::string_view funktion, std::string_view json);

// Sends one progress record to the page.
void sendeFortschritt(const steuerung::Fortschritt& fortschritt);

// The arguments of the new version a self-update starts: this run's `args`,
// so it works on the same settings, folder and manifest, and in front the
// switch that has it say once which version it now is (that switch of this
// run itself left out, so it does not pile up).
std::vector<std::string> NeustartArgumente(const std::vector<std::string>& args);

// Fills the controller's platform callbacks and progress sink: the folder
// dialog owned by the window `besitzer` names, opened at the remembered
// folder; links opened on the window thread; the restart with
// NeustartArgumente(`args`); closing from any task.
void fuellePlattform(FensterZustand& f, const std::vector<std::string>& args,
                     std::function<Besitzer()> besitzer);

// One message from the page (window thread): a command that opens a dialog
// is queued to the window thread, to run after the web view's event handler
// has returned; every other one runs on a background task of its own; the
// reply goes back through `sende`. A text that is no request, or names no
// command, is dropped without a reply.
void nachrichtErhalten(FensterZustand& f, std::string_view text);

// The window's message loop has ended (window thread): running commands are
// cancelled, work still queued for the window thread is dropped, and every
// command task is waited for. Nothing of the window is used after it returns.
void fensterBeendet(FensterZustand& f);

// The player asks to close the window (window thread). It closes at once when
// no command runs; running commands are asked to stop and the window closes
// after the last reply. False when the window stays open because client files
// are being replaced; the caller then shows `DateienWerdenErsetzt`.
bool schliessenErbeten(FensterZustand& f);

}  // namespace kelvora::fenster
