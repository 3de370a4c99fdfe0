// Whether players accept the manifest at all.
#pragma once

#include "einsatz.hpp"

namespace kelvora::release {

// The signature of the fetched manifest.
Befund pruefeSignatur(Einsatz& e);
// The manifest's content by the patcher's rules.
Befund pruefeManifest(Einsatz& e);
// The client files it names.
Befund pruefeClientDateien(Einsatz& e);

}  // namespace kelvora::release
