// The window on Linux: the libraries' check, one GTK window placed on the
// screen, its close protection, and the run of its main loop.
#include "fenster/fenster.hpp"

#include <iostream>
#include <memory>

#include "fenster/bruecke.hpp"
#include "fenster/dialoge.hpp"
#include "fenster/fenster_gtk.hpp"
#include "fenster/groesse.hpp"
#include "fenster/seite.hpp"
#include "fenster/webview_gtk.hpp"
#include "kelvora/konstanten.hpp"
#include "kern/grundlagen/aufschub.hpp"
#include "kern/grundlagen/ausgangscode.hpp"
#include "kern/grundlagen/format.hpp"

namespace kelvora::fenster {

Fenster* aktiv = nullptr;
bool automatisierungErlaubt = false;

namespace {

// What a player reads when the window's libraries are missing: what to
// install, and that the console works without them.
std::string laufzeitFehltText(const kern::Fehler& grund) {
  return kern::format(
      "Für die Fensteroberfläche braucht der Patcher GTK 3 und WebKitGTK 4.1; auf diesem Rechner fehlen sie "
      "(%v).\n\n"
      "Installieren, zum Beispiel unter Debian und Ubuntu: sudo apt install libwebkit2gtk-4.1-0\n"
      "unter Fedora: sudo dnf install webkit2gtk4.1\n\n"
      "Ohne Fenster geht es auch: den Patcher mit --konsole starten oder die ZIP von %s verwenden.",
      grund, kern::Webdomain);
}

void beimZerstoeren(GtkWidget*, gpointer) { gtk().gtk_main_quit(); }

// The user asks to close the window; the shared rule decides.
gboolean beimSchliessen(GtkWidget*, GdkEvent*, gpointer) {
  Fenster* f = aktiv;
  if (f == nullptr) return FALSE;
  if (!schliessenErbeten(*f))
    Meldung(reinterpret_cast<GtkWindow*>(f->Hauptfenster), DateienWerdenErsetzt, false);
  return TRUE;
}

// The primary monitor's work area and scale, in device pixels, so that the
// window's arithmetic sees the pixels the screen really has.
struct Bildschirm {
  Rechteck Arbeitsbereich;
  int Skalierung = 1;
};

Bildschirm bildschirm(const GtkApi& api) {
  Bildschirm b;
  GdkDisplay* anzeige = api.gdk_display_get_default();
  if (anzeige == nullptr) return b;
  GdkMonitor* monitor = api.gdk_display_get_primary_monitor(anzeige);
  if (monitor == nullptr) monitor = api.gdk_display_get_monitor(anzeige, 0);
  if (monitor == nullptr) return b;
  GdkRectangle r{};
  api.gdk_monitor_get_workarea(monitor, &r);
  b.Skalierung = std::max(1, api.gdk_monitor_get_scale_factor(monitor));
  const int s = b.Skalierung;
  b.Arbeitsbereich = {r.x * s, r.y * s, (r.x + r.width) * s, (r.y + r.height) * s};
  return b;
}

// The page's dark background from the first frame on, so the window does not
// flash the theme's grey before the page paints.
void hintergrundDerSeite(const GtkApi& api, GtkWidget* fenster) {
  const auto [r, g, b] = SeitenHintergrund;
  const std::string css = kern::format("window { background-color: rgb(%d, %d, %d); }", r, g, b);
  GtkCssProvider* stil = api.gtk_css_provider_new();
  if (api.gtk_css_provider_load_from_data(stil, css.c_str(), -1, nullptr)) {
    api.gtk_style_context_add_provider(api.gtk_widget_get_style_context(fenster),
                                       reinterpret_cast<GtkStyleProvider*>(stil),
                                       GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  }
  api.g_object_unref(stil);
}

kern::Status erzeugeFenster(Fenster& f) {
  const GtkApi& api = gtk();
  GtkWidget* fenster = api.gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (fenster == nullptr) return kern::Fehler::neu("Fenster nicht erzeugt: gtk_window_new ohne Fenster");
  auto* gw = reinterpret_cast<GtkWindow*>(fenster);
  const std::string titel = kern::format("Kelvora Revidur – Patcher %s", kern::PatcherVersion);
  api.gtk_window_set_title(gw, titel.c_str());
  api.gtk_window_set_icon_name(gw, "kelvora-patcher");
  hintergrundDerSeite(api, fenster);

  const Bildschirm b = bildschirm(api);
  const Platz p = fensterPlatz(96 * b.Skalierung, b.Arbeitsbereich);
  api.gtk_window_set_default_size(gw, p.Breite / b.Skalierung, p.Hoehe / b.Skalierung);
  api.gtk_window_move(gw, p.X / b.Skalierung, p.Y / b.Skalierung);

  api.g_signal_connect_data(fenster, "delete-event", G_CALLBACK(beimSchliessen), nullptr, nullptr,
                            GConnectFlags{});
  api.g_signal_connect_data(fenster, "destroy", G_CALLBACK(beimZerstoeren), nullptr, nullptr,
                            GConnectFlags{});
  f.Hauptfenster = fenster;
  return kern::ok();
}

}  // namespace

int Starte(steuerung::Steuerung& st, const std::vector<std::string>& args) {
  auto geladen = ladeGtk();
  if (!geladen) {
    const std::string text = laufzeitFehltText(geladen.error());
    std::cerr << text << std::endl;
    // Started from the desktop, nobody reads standard error: where GTK itself
    // loads, the player sees the same text in a box.
    if (nurGtkBereit()) Meldung(nullptr, text, true);
    return kern::alsZahl(kern::Ausgangscode::KeinWebView);
  }
  auto bereit = gtkBereit();
  if (!bereit) {
    std::cerr << kern::format(
                     "Das Patcher-Fenster kann nicht geöffnet werden: %v.\n\nOhne Fenster geht es auch: den "
                     "Patcher mit --konsole starten.",
                     bereit.error())
              << std::endl;
    return kern::alsZahl(kern::Ausgangscode::Fehler);
  }
  const GtkApi& api = **bereit;

  auto f = std::make_unique<Fenster>(st, kern::Kontext::hintergrund().mitAbbruch());
  aktiv = f.get();
  // Before the window goes: its commands end, nothing more reaches it.
  kern::Aufschub ende([&f] {
    fensterBeendet(*f);
    aktiv = nullptr;
  });
  fuellePlattform(*f, args, [f = f.get()] { return reinterpret_cast<GtkWindow*>(f->Hauptfenster); });

  if (auto s = erzeugeFenster(*f); !s) {
    Meldung(nullptr, s.error().text(), true);
    return kern::alsZahl(kern::Ausgangscode::Fehler);
  }
  if (auto s = erzeugeWebView(*f); !s) {
    // Started from a terminal, the reason stays readable after the box.
    std::cerr << s.error().text() << std::endl;
    Meldung(reinterpret_cast<GtkWindow*>(f->Hauptfenster), s.error().text(), true);
    return kern::alsZahl(kern::Ausgangscode::Fehler);
  }
  if (!f->Geschlossen.load()) api.gtk_main();
  return kern::alsZahl(f->Gescheitert ? kern::Ausgangscode::Fehler : kern::Ausgangscode::Fertig);
}

}  // namespace kelvora::fenster
