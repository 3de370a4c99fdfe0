// Native dialogs and shell helpers that both front ends use: message boxes
// with the program's title, the Yes/No question, the folder picker and
// opening a web address in the user's browser. Each call loads the window
// libraries when needed and blocks its thread until the user answers; call
// them only on the thread that runs GTK (the window thread, or the main
// thread of a console run).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "kern/grundlagen/fehler.hpp"

struct _GtkWindow;

namespace kelvora::fenster {

// The window that owns a dialog, or nullptr for none.
using Besitzer = _GtkWindow*;

// A message box with one OK button, the error icon when `fehler` is set and
// the information icon otherwise. Without a display the text goes to
// standard error instead.
void Meldung(Besitzer besitzer, std::string_view text, bool fehler);

// A Yes/No question with the warning icon; true exactly when the user chose Yes.
bool frage(Besitzer besitzer, std::string_view text);

// Opens `url` with the desktop's handler for its scheme.
kern::Status OeffneLink(std::string_view url);

// The folder picker, opened at `start` when that is not empty. The chosen
// folder's path; "" when the user cancelled.
kern::Resultat<std::string> WaehleOrdner(Besitzer besitzer, std::string_view start);

// The folder picker the window uses; tests replace it.
extern std::function<kern::Resultat<std::string>(Besitzer, std::string_view)> ordnerDialog;

// `text` as system calls take it: a text with a NUL character becomes "?",
// and bytes that are not UTF-8 are replaced.
std::string systemText(std::string_view text);

}  // namespace kelvora::fenster
