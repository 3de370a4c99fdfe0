// The window thread under GTK: queued work runs from the main loop as an
// idle source.
#include "fenster/fensterthread.hpp"

#include "fenster/bruecke.hpp"
#include "fenster/fenster_gtk.hpp"

namespace kelvora::fenster {

namespace {

// Every call drains the whole queue; G_SOURCE_REMOVE runs the source once, and each queued item
// adds a source of its own.
gboolean abarbeitenRueckruf(gpointer) {
  if (aktiv != nullptr) aktiv->Warteliste.abarbeiten();
  return G_SOURCE_REMOVE;
}

}  // namespace

void imFensterThread(std::function<void()> fn) {
  aktiv->Warteliste.stelle(std::move(fn));
  // GLib allows g_idle_add from any thread; the callback then runs in the main loop on the window
  // thread.
  gtk().g_idle_add(abarbeitenRueckruf, nullptr);
}

void sende(std::string_view funktion, std::string json) {
  imFensterThread([skript = skriptAufruf(funktion, json)] {
    Fenster* f = aktiv;
    // Closing clears WebView, so scripts still in the queue are dropped.
    if (f->Geschlossen.load() || f->WebView == nullptr) return;
    gtk().webkit_web_view_evaluate_javascript(f->WebView, skript.c_str(), static_cast<gssize>(skript.size()),
                                              nullptr, nullptr, nullptr, nullptr, nullptr);
  });
}

void schliesse() {
  Fenster* f = aktiv;
  bool erwartet = false;
  // The compare-exchange lets only the first caller go on past this point.
  if (!f->Geschlossen.compare_exchange_strong(erwartet, true)) return;
  f->WebView = nullptr;
  gtk().gtk_widget_destroy(f->Hauptfenster);
}

}  // namespace kelvora::fenster
