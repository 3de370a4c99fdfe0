// What the window does when a process of the WebView2 runtime fails. The
// runtime restarts its GPU and utility processes itself; a renderer that hangs
// is reported again every few seconds until it answers; a page whose renderer
// exited shows the runtime's error page; and after the browser process exited
// the web view is dead.
#pragma once

#include <windows.h>
// After windows.h, which it needs.
#include <WebView2.h>

#include <string>

namespace kelvora::fenster {

enum class Prozessfolge {
  // The runtime recovers, or the failure may pass: nothing to show.
  Keine,
  // The page is loaded once more, in a new renderer.
  NeuLaden,
  // The player is told once, and the window closes.
  MeldenUndSchliessen,
};

// The consequence of a failure of kind `art`; `schonNeuGeladen` when the
// page was loaded anew after an earlier renderer exit.
Prozessfolge folgeVonProzessfehler(COREWEBVIEW2_PROCESS_FAILED_KIND art, bool schonNeuGeladen);

// The message box's text for a failure that closes the window.
std::string prozessfehlerText(COREWEBVIEW2_PROCESS_FAILED_KIND art);

}  // namespace kelvora::fenster
