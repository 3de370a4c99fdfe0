#include "fenster/gtkapi_gtk.hpp"

#include <dlfcn.h>

#include <mutex>
#include <string>
#include <vector>

#include "kern/grundlagen/format.hpp"

namespace kelvora::fenster {

namespace {

GtkApi tabelle;

// The first entry of `handles` that provides `name`.
void* suche(const std::vector<void*>& handles, const char* name) {
  for (void* h : handles) {
    if (void* f = dlsym(h, name)) return f;
  }
  return nullptr;
}

kern::Resultat<const GtkApi*> lade() {
  std::vector<void*> handles;
  for (const char* name : gtkBibliotheken) {
    void* h = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (h == nullptr) {
      const char* grund = dlerror();
      return kern::Fehler::neu(
          kern::format("%s nicht ladbar: %s", name, grund ? grund : "unbekannter Grund"));
    }
    handles.push_back(h);
  }
  // The handles stay open for the life of the process: GTK cannot be unloaded.
#define KELVORA_GTK_AUFLOESEN(name)                                                                   \
  tabelle.name = reinterpret_cast<decltype(tabelle.name)>(suche(handles, #name));                     \
  if (tabelle.name == nullptr) {                                                                      \
    return kern::Fehler::neu(kern::format("Funktion %s fehlt in den geladenen Bibliotheken", #name)); \
  }
  KELVORA_GTK_FUNKTIONEN(KELVORA_GTK_AUFLOESEN)
#undef KELVORA_GTK_AUFLOESEN
  return &tabelle;
}

}  // namespace

kern::Resultat<const GtkApi*> ladeGtk() {
  static const kern::Resultat<const GtkApi*> ergebnis = lade();
  return ergebnis;
}

kern::Resultat<const GtkApi*> gtkBereit() {
  static std::once_flag einmal;
  static kern::Resultat<const GtkApi*> ergebnis = kern::Fehler::neu("");
  std::call_once(einmal, [] {
    ergebnis = ladeGtk();
    if (ergebnis && !(*ergebnis)->gtk_init_check(nullptr, nullptr)) {
      ergebnis = kern::Fehler::neu("keine grafische Sitzung erreichbar (DISPLAY bzw. WAYLAND_DISPLAY)");
    }
  });
  return ergebnis;
}

const GtkApi& gtk() { return tabelle; }

}  // namespace kelvora::fenster
