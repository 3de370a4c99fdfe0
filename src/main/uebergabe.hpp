// The hand-overs from the start sequence to the console run and the window.
#pragma once

#include <string>
#include <vector>

#include "main/optionen.hpp"

namespace kelvora {

// Performs the console run for checked options; the result is the exit code.
int konsoleAusfuehren(const Optionen& o);

// Runs the window for checked options until it closes; `args` are the
// arguments as given, kept for a restart after a self-update.
int fensterStarten(const Optionen& o, const std::vector<std::string>& args);

}  // namespace kelvora
