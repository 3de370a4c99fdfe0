// The release ZIP as the update run meets it.
#pragma once

#include "einsatz.hpp"

namespace kelvora::release {

// Downloads the ZIP and checks its size and SHA-256 against the manifest.
Befund pruefeZip(Einsatz& e);
// Stages and verifies every entry of the downloaded ZIP.
Befund pruefeZipInhalt(Einsatz& e);

}  // namespace kelvora::release
