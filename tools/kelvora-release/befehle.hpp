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
// Fails with ErrNichtBestanden when a check of the deployed release failed;
// any other failure is a wrong use.
kern::Status befehlPruefenOnline(Argumente args, std::ostream& aus);

// The checks ran and at least one failed; the lines already say which.
extern const kern::Sentinel ErrNichtBestanden;

}  // namespace kelvora::release
