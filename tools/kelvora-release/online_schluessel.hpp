// Which keys the deployed signature is checked with when none are given: the
// ones the offered patchers carry, as those are what players get; else the
// ones built into this tool.
#pragma once

#include "einsatz.hpp"

namespace kelvora::release {

// Fills e.Schluessel and e.Schluesselquelle when no key was given; fails,
// saying what to pass, when neither the offers nor this tool carry keys.
kern::Status waehleSchluessel(Einsatz& e);

}  // namespace kelvora::release
