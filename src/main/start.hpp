// The process entry's start sequence.
#pragma once

#include <string>
#include <vector>

namespace kelvora {

// Runs the program for `args` (program path left out); the result is the exit code.
int starte(const std::vector<std::string>& args);

}  // namespace kelvora
