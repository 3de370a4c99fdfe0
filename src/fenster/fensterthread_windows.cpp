// The window thread on Windows: queued work runs when the window procedure
// receives the private message `wmAusfuehren`.
#include "fenster/fensterthread.hpp"

#include "fenster/bruecke.hpp"
#include "fenster/fenster_windows.hpp"
#include "kern/grundlagen/utf16_windows.hpp"

namespace kelvora::fenster {

void imFensterThread(std::function<void()> fn) {
  aktiv->Warteliste.stelle(std::move(fn));
  PostMessageW(aktiv->Hauptfenster, wmAusfuehren, 0, 0);
}

void sende(std::string_view funktion, std::string json) {
  imFensterThread([skript = kern::breit(skriptAufruf(funktion, json))] {
    Fenster* f = aktiv;
    if (f->Geschlossen.load() || !f->WebView) return;
    (void)f->WebView->ExecuteScript(skript.c_str(), nullptr);
  });
}

void schliesse() {
  Fenster* f = aktiv;
  bool erwartet = false;
  if (!f->Geschlossen.compare_exchange_strong(erwartet, true)) return;
  // The controller goes first, while its parent window still exists.
  if (f->Controller) (void)f->Controller->Close();
  DestroyWindow(f->Hauptfenster);
}

}  // namespace kelvora::fenster
