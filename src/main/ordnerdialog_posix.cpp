#include "main/ordnerdialog.hpp"

#include <stdlib.h>

#include "fenster/ordner.hpp"

namespace kelvora {

std::function<kern::Resultat<std::string>()> konsolenOrdnerdialog() {
  const char* x11 = getenv("DISPLAY");
  const char* wayland = getenv("WAYLAND_DISPLAY");
  if ((x11 == nullptr || *x11 == '\0') && (wayland == nullptr || *wayland == '\0')) return {};
  // The console's main thread becomes the thread that runs GTK for the dialog.
  return [] { return fenster::WaehleOrdner(nullptr, ""); };
}

}  // namespace kelvora
