// What the start sequence needs from the operating system.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "kern/grundlagen/fehler.hpp"

namespace kelvora {

// The program's arguments after its own name, as UTF-8.
std::vector<std::string> argumente(int argc, char** argv);

// Provides a console for a console run; true exactly when a new console
// window was opened for it (the run then waits for Enter at the end).
bool konsoleAnbinden();

// The running executable's path with links resolved, the unresolved path
// when resolving fails, "" when the system cannot say.
std::string exePfad();

// Shows an option or start error of a window run.
void zeigeFehler(std::string_view text);

}  // namespace kelvora
