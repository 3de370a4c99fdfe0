// The subcommands of kelvora-release. Each reads its own options, writes its
// results to `aus` and returns the first failure.
#pragma once

#include <ostream>
#include <span>
#include <string>

#include "kern/grundlagen/fehler.hpp"

namespace kelvora::release {

using Argumente = std::span<const std::string>;

kern::Status befehlSchluessel(Argumente args, std::ostream& aus);
kern::Status befehlOeffentlich(Argumente args, std::ostream& aus);
kern::Status befehlSignieren(Argumente args, std::ostream& aus);
kern::Status befehlPruefen(Argumente args, std::ostream& aus);
kern::Status befehlPaket(Argumente args, std::ostream& aus);

}  // namespace kelvora::release
