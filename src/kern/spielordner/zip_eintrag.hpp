// Unpacking one verified entry of the release ZIP into a staged file.
#pragma once

#include <zip.h>

#include <string>

#include "kern/echtheit/manifest.hpp"
#include "kern/grundlagen/fehler.hpp"

namespace kelvora::kern {

// One entry of an open ZIP, by its index in the central directory.
struct ZipEintrag {
  zip_t* Archiv = nullptr;
  zip_uint64_t Index = 0;
};

// Streams one entry into a staged file, verifying size and SHA-256; returns its path.
Resultat<std::string> entpackeEintrag(ZipEintrag f, const Datei& soll, const std::string& ordner);

}  // namespace kelvora::kern
