// Native dialogs and shell helpers that both front ends use: message boxes
// with the program's title, the Yes/No question and opening a web address in
// the user's browser (the folder picker is in ordner.hpp). Each box blocks its
// thread until the user answers. On Linux each call loads the window
// libraries when needed and belongs on the thread that runs GTK.
#pragma once

#include <string>
#include <string_view>

#include "kern/grundlagen/fehler.hpp"

#ifdef _WIN32
struct HWND__;
#else
struct _GtkWindow;
#endif

namespace kelvora::fenster {

// The window that owns a dialog, or nullptr for none.
#ifdef _WIN32
using Besitzer = HWND__*;
#else
using Besitzer = _GtkWindow*;
#endif

// A message box with one OK button, the error icon when `fehler` is set and
// the information icon otherwise. Without a display the text goes to
// standard error instead.
void Meldung(Besitzer besitzer, std::string_view text, bool fehler);

// A Yes/No question with the warning icon; true exactly when the user chose Yes.
bool frage(Besitzer besitzer, std::string_view text);

// Opens `url` with the desktop's handler for its scheme.
kern::Status oeffneLink(std::string_view url);

// `text` as system calls take it: a text with a NUL character becomes "?",
// and bytes that are not UTF-8 are replaced.
std::string systemText(std::string_view text);

}  // namespace kelvora::fenster
