// The patcher's window: one window that hosts the page in the system's web
// view (WebKitGTK on Linux, WebView2 on Windows), carries the page's commands
// to the controller and its replies and progress back, and runs until the
// user closes it.
#pragma once

#include <string>
#include <vector>

namespace kelvora::steuerung {
class Steuerung;
}

namespace kelvora::fenster {

// Runs the window for `st` until it is closed; `args` are the program's
// arguments, kept for the restart after a self-update. Fills the controller's
// platform callbacks and progress sink. The result is the exit code: 0, 2 or 3.
int Starte(steuerung::Steuerung& st, const std::vector<std::string>& args);

#ifndef _WIN32
// Test builds only: lets WebKit's WebDriver take over the page.
extern bool automatisierungErlaubt;
#endif

}  // namespace kelvora::fenster
