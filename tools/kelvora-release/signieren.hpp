// "signieren" and "pruefen": the signature file beside a manifest.
#pragma once

#include <ostream>

#include "befehle.hpp"
#include "kern/grundlagen/fehler.hpp"

namespace kelvora::release {

kern::Status befehlSignieren(Argumente args, std::ostream& aus);
kern::Status befehlPruefen(Argumente args, std::ostream& aus);

}  // namespace kelvora::release
