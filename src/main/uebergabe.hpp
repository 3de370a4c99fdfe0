// The hand-over from the start sequence to the console run.
#pragma once

#include "main/optionen.hpp"

namespace kelvora {

// Performs the console run for checked options; the result is the exit code.
int konsoleAusfuehren(const Optionen& o);

}  // namespace kelvora
