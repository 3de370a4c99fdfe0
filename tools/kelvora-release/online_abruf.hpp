// Fetching manifest and signature as the patcher does, twice.
#pragma once

#include "einsatz.hpp"

namespace kelvora::release {

// The first fetch of manifest and signature.
Befund pruefeAbruf(Einsatz& e);
// A second fetch must bring the same pair: a cache or mirror in front of the
// server may hand out a different one.
Befund pruefeZweitenAbruf(Einsatz& e);

}  // namespace kelvora::release
