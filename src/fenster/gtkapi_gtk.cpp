/*
 * Opens the GTK and WebKit libraries with dlopen and fills one shared function table by looking up
 * each name in them. The GTK part is loaded and cached first; the full load reuses its handles and
 * adds WebKit's. The ready functions also run gtk_init_check once, and gtk() returns the table
 * without any check.
 */
#include "fenster/gtkapi_gtk.hpp"

#include <dlfcn.h>

#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "kern/grundlagen/format.hpp"

namespace kelvora::fenster {

namespace {

// Filled in two stages: the GTK entries by ladeGtkTeil, the WebKit entries by lade.
GtkApi tabelle;

// The first entry of `handles` that provides `name`.
void* suche(const std::vector<void*>& handles, const char* name) {
  for (void* h : handles) {
    if (void* f = dlsym(h, name)) return f;
  }
  return nullptr;
}

// Opens `namen` into `handles`; the error names the first that does not load.
kern::Status oeffne(std::span<const char* const> namen, std::vector<void*>& handles) {
  for (const char* name : namen) {
    // RTLD_NOW resolves each library's symbols when it opens, so a broken library fails here;
    // RTLD_LOCAL keeps the symbols out of the global scope, which is why every lookup goes through
    // the handles.
    void* h = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (h == nullptr) {
      const char* grund = dlerror();
      return kern::Fehler::neu(
          kern::format("%s nicht ladbar: %s", name, grund ? grund : "unbekannter Grund"));
    }
    handles.push_back(h);
  }
  return kern::ok();
}

// The handles stay open for the life of the process: GTK cannot be unloaded.
#define KELVORA_GTK_AUFLOESEN(name)                                                                   \
  tabelle.name = reinterpret_cast<decltype(tabelle.name)>(suche(handles, #name));                     \
  if (tabelle.name == nullptr) {                                                                      \
    return kern::Fehler::neu(kern::format("Funktion %s fehlt in den geladenen Bibliotheken", #name)); \
  }

// Kept so that the full load can also search the GTK libraries.
std::vector<void*> gtkHandles;

kern::Resultat<const GtkApi*> ladeGtkTeil() {
  std::vector<void*>& handles = gtkHandles;
  KELVORA_PRUEFE(oeffne(GtkBibliotheken, handles));
  KELVORA_GTK_FUNKTIONEN(KELVORA_GTK_AUFLOESEN)
  return &tabelle;
}

kern::Resultat<const GtkApi*> lade() {
  KELVORA_PRUEFE(ladeNurGtk());
  std::vector<void*> handles;
  KELVORA_PRUEFE(oeffne(WebkitBibliotheken, handles));
  // The WebKit handles are searched first, then the GTK ones.
  handles.insert(handles.end(), gtkHandles.begin(), gtkHandles.end());
  KELVORA_WEBKIT_FUNKTIONEN(KELVORA_GTK_AUFLOESEN)
  return &tabelle;
}
#undef KELVORA_GTK_AUFLOESEN

}  // namespace

kern::Resultat<const GtkApi*> ladeGtk() {
  // A function-local static is initialised once, even with concurrent callers; a failure is cached
  // as well.
  static const kern::Resultat<const GtkApi*> ergebnis = lade();
  return ergebnis;
}

kern::Resultat<const GtkApi*> ladeNurGtk() {
  static const kern::Resultat<const GtkApi*> ergebnis = ladeGtkTeil();
  return ergebnis;
}

kern::Resultat<const GtkApi*> nurGtkBereit() {
  static std::once_flag einmal;
  static kern::Resultat<const GtkApi*> ergebnis = kern::Fehler::neu("");
  // call_once makes gtk_init_check run only once, on the first thread that calls.
  std::call_once(einmal, [] {
    ergebnis = ladeNurGtk();
    // gtk_init_check returns false when no display can be opened.
    if (ergebnis && !(*ergebnis)->gtk_init_check(nullptr, nullptr)) {
      ergebnis = kern::Fehler::neu("keine grafische Sitzung erreichbar (DISPLAY bzw. WAYLAND_DISPLAY)");
    }
  });
  return ergebnis;
}

kern::Resultat<const GtkApi*> gtkBereit() {
  // The full set must load first; initialisation itself is shared with the GTK-only path.
  KELVORA_PRUEFE(ladeGtk());
  return nurGtkBereit();
}

const GtkApi& gtk() { return tabelle; }

}  // namespace kelvora::fenster
