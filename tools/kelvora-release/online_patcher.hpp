// The patcher a manifest offers.
#pragma once

#include "einsatz.hpp"

namespace kelvora::release {

Befund pruefePatcherAngebot(Einsatz& e);

}  // namespace kelvora::release
