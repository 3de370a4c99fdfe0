// "schluessel" and "oeffentlich": making a key pair and showing its public half.
#pragma once

#include <ostream>

#include "befehle.hpp"
#include "kern/grundlagen/fehler.hpp"

namespace kelvora::release {

kern::Status befehlSchluessel(Argumente args, std::ostream& aus);
kern::Status befehlOeffentlich(Argumente args, std::ostream& aus);

}  // namespace kelvora::release
