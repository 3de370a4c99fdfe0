// The process entry's start sequence: pre-scan, console or window, exit code.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "main/hintergrund.hpp"

namespace kelvora {

// Runs the program for `args` (program path left out); the result is the exit code.
int starte(const std::vector<std::string>& args);

// A console run: parse and check the options, answer --version, hand over.
// Messages go to standard output.
int konsoleStarten(const std::vector<std::string>& args);

// Start-up collaborators, set once at load time; tests replace them.
// The path of the running executable, links resolved; "" when unknown.
extern std::function<std::string()> eigeneExe;
// Starts the clean-up beside the executable `exe` after a self-update; it
// ends when the returned owner goes (none: nothing to end).
extern std::function<std::unique_ptr<Hintergrundaufraeumen>(const std::string& exe)> hintergrundAufraeumen;

}  // namespace kelvora
