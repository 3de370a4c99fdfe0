// The manifest's creation time against this computer's clock and the previous release.
#pragma once

#include "einsatz.hpp"

namespace kelvora::release {

Befund pruefeErstellt(Einsatz& e);

}  // namespace kelvora::release
