// Where the settings live on Linux: APPDATA keeps working for those who set it,
// otherwise the XDG configuration folder.
#include <cstdlib>
#include <string>

#include "kern/einstellungen/konfig.hpp"
#include "kern/system/pfad.hpp"

namespace kelvora::kern {

namespace {

std::string umgebung(const char* name) {
  const char* wert = std::getenv(name);
  return wert == nullptr ? std::string() : std::string(wert);
}

}  // namespace

Resultat<std::string> StandardKonfigPfad() {
  std::string basis = umgebung("APPDATA");
  if (basis.empty()) {
    basis = umgebung("XDG_CONFIG_HOME");
    // A relative XDG folder is invalid and must be ignored.
    if (!basis.empty() && basis.front() != '/') basis.clear();
  }
  if (basis.empty()) {
    const std::string heim = umgebung("HOME");
    if (heim.empty()) {
      return Fehler::neu(
          "Anwendungsdatenordner unbekannt: weder APPDATA noch XDG_CONFIG_HOME noch HOME ist gesetzt");
    }
    basis = verbinde(heim, ".config");
  }
  return verbinde(verbinde(basis, "KelvoraGermany"), "patcher.json");
}

}  // namespace kelvora::kern
