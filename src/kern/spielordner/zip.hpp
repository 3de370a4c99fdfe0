// Verified staging of a release ZIP: every entry is checked against the signed
// manifest and each expected file is written, verified, into a temporary file
// in the client folder, ready to be renamed into place.
#pragma once

#include <zip.h>

#include <map>
#include <string>
#include <string_view>

#include "kern/echtheit/manifest.hpp"
#include "kern/grundlagen/fehler.hpp"

namespace kelvora::kern {

// Manifest file name → full path of the staged file with its new content.
class Gestaged : public std::map<std::string, std::string> {
 public:
  // Deletes every staged file still named here; failures to delete are ignored.
  void Entferne();
};

// Opens the ZIP, checks every entry and stages every manifest file. On failure
// no map is returned and no staged file of this run remains.
Resultat<Gestaged> EntpackeGeprueft(const std::string& zipPfad, const Manifest& m, const std::string& ordner);

// The library's wording of an error code, such as zip_open reports.
std::string zipFehlerText(int code);

}  // namespace kelvora::kern
