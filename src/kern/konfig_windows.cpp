// Where the settings live on Windows: %APPDATA%\KelvoraGermany\patcher.json.
#include <cstdlib>
#include <string>

#include "kern/konfig.hpp"
#include "kern/pfad.hpp"
#include "kern/utf16_windows.hpp"

namespace kelvora::kern {

// Fails with an error when APPDATA is unset or empty. Otherwise it converts the UTF-16 value to
// UTF-8 and appends the folder and file name.
Resultat<std::string> StandardKonfigPfad() {
  const wchar_t* basis = _wgetenv(L"APPDATA");
  if (basis == nullptr || *basis == L'\0') {
    return Fehler::neu("Anwendungsdatenordner unbekannt: APPDATA ist nicht gesetzt");
  }
  return verbinde(verbinde(schmal(basis), "KelvoraGermany"), "patcher.json");
}

}  // namespace kelvora::kern
