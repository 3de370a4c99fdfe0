// Where the settings live on Windows: %APPDATA%\KelvoraGermany\patcher.json.
#include <cstdlib>
#include <string>

#include "kern/einstellungen/konfig.hpp"
#include "kern/grundlagen/utf16_windows.hpp"
#include "kern/system/pfad.hpp"

namespace kelvora::kern {

Resultat<std::string> StandardKonfigPfad() {
  const wchar_t* basis = _wgetenv(L"APPDATA");
  // An unset or empty APPDATA is an error here; unlike Linux, there is no fallback to another
  // folder.
  if (basis == nullptr || *basis == L'\0') {
    return Fehler::neu("Anwendungsdatenordner unbekannt: APPDATA ist nicht gesetzt");
  }
  // The same two parts are appended as on Linux.
  return verbinde(verbinde(schmal(basis), "KelvoraGermany"), "patcher.json");
}

}  // namespace kelvora::kern
