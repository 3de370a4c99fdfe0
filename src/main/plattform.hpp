// What the start sequence needs from the operating system.
#pragma once

#include <string>
#include <string_view>

namespace kelvora {

// Provides a console for a console run; true exactly when a new console
// window was opened for it (the run then waits for Enter at the end).
bool konsoleAnbinden();

// The running executable's path with links resolved, the unresolved path
// when resolving fails, "" when the system cannot say.
std::string exePfad();

// Shows an option or start error of a window run.
void zeigeFehler(std::string_view text);

}  // namespace kelvora
