// The folder picker of a console run on Windows: the window's folder dialog
// without an owner window. It runs on the calling thread, which joins a
// single-threaded COM apartment for it.
#include "main/ordnerdialog.hpp"

#include <windows.h>
// After windows.h, which it needs.
#include <objbase.h>

#include "fenster/ordner.hpp"

namespace kelvora {

std::function<kern::Resultat<std::string>()> konsolenOrdnerdialog() {
  return [] {
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    auto ergebnis = fenster::WaehleOrdner(nullptr, "");
    if (SUCCEEDED(com)) CoUninitialize();
    return ergebnis;
  };
}

}  // namespace kelvora
