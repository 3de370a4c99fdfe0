// The patchers a manifest offers, one check for each system.
#pragma once

#include "einsatz.hpp"

namespace kelvora::release {

Befund pruefeWindowsPatcher(Einsatz& e);
Befund pruefeLinuxPatcher(Einsatz& e);

}  // namespace kelvora::release
