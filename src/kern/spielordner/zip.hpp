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

// One entry of an open ZIP, by its index in the central directory.
struct ZipEintrag {
  zip_t* archiv = nullptr;
  zip_uint64_t index = 0;
};

// Opens the ZIP, checks every entry and stages every manifest file. On failure
// no map is returned and no staged file of this run remains.
Resultat<Gestaged> EntpackeGeprueft(const std::string& zipPfad, const Manifest& m, const std::string& ordner);

// A name that may be unpacked: no folders, drives, streams, hidden names or padding.
Status pruefeZipName(std::string_view name);

// The library's wording of an error code, such as zip_open reports.
std::string zipFehlerText(int code);

// Streams one entry into a staged file, verifying size and SHA-256; returns its path.
Resultat<std::string> entpackeEintrag(ZipEintrag f, const Datei& soll, const std::string& ordner);

}  // namespace kelvora::kern
