// "paket": a complete, signed release folder from the client files.
#pragma once

#include <ostream>

#include "befehle.hpp"
#include "kern/grundlagen/fehler.hpp"

namespace kelvora::release {

kern::Status befehlPaket(Argumente args, std::ostream& aus);

}  // namespace kelvora::release
