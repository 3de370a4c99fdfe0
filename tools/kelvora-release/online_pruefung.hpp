// "pruefen-online": the sequence of checks against a deployed release, one
// line per check, and the verdict over all of them.
#pragma once

#include <ostream>

#include "befehle.hpp"
#include "kern/grundlagen/fehler.hpp"

namespace kelvora::release {

// Fails with ErrNichtBestanden when a check of the deployed release failed;
// any other failure is a wrong use.
kern::Status befehlPruefenOnline(Argumente args, std::ostream& aus);

// The checks ran and at least one failed; the lines already say which.
extern const kern::Sentinel ErrNichtBestanden;

}  // namespace kelvora::release
