#include "fenster/prozessfehler_windows.hpp"

#include "kern/grundlagen/format.hpp"

namespace kelvora::fenster {

Prozessfolge folgeVonProzessfehler(COREWEBVIEW2_PROCESS_FAILED_KIND art, bool schonNeuGeladen) {
  switch (art) {
    case COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED:
      return Prozessfolge::MeldenUndSchliessen;
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED:
      return schonNeuGeladen ? Prozessfolge::MeldenUndSchliessen : Prozessfolge::NeuLaden;
    default:
      // A hanging renderer may answer again (a box every few seconds would
      // pile up; the player can still close the window); a frame's renderer
      // serves no frame of this page; GPU, utility, sandbox and plug-in
      // processes the runtime starts anew.
      return Prozessfolge::Keine;
  }
}

std::string prozessfehlerText(COREWEBVIEW2_PROCESS_FAILED_KIND art) {
  const char* was = art == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED
                        ? "der Browser-Prozess der WebView2-Laufzeit ist beendet"
                        : "der Web-Prozess ist erneut ausgefallen";
  return kern::format(
      "Fehler der Fensteroberfläche (WebView2): %s; das Fenster wird geschlossen.\n\nDer Patcher "
      "funktioniert "
      "auch mit --konsole.",
      was);
}

}  // namespace kelvora::fenster
