// The hand-over from the start sequence to the window.
#pragma once

#include <string>
#include <vector>

#include "main/optionen.hpp"

namespace kelvora {

// Runs the window for checked options until it closes; `args` are the
// arguments as given, kept for a restart after a self-update.
int fensterStarten(const Optionen& o, const std::vector<std::string>& args);

}  // namespace kelvora
