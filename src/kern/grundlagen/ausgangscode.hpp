// The process's exit codes, the same for every front end: the console, the
// window and the start of the program.
#pragma once

namespace kelvora::kern {

enum class Ausgangscode : int {
  Fertig = 0,            // done; a check only: all files current
  UpdateVerfuegbar = 1,  // a check only: files need an update
  Fehler = 2,            // the run failed; the error was shown
  KeinWebView = 3,       // a window run without the web view it needs
};

constexpr int alsZahl(Ausgangscode code) { return static_cast<int>(code); }

}  // namespace kelvora::kern
