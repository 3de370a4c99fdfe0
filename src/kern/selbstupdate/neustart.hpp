// Starting the new version after a self-update, detached from this process.
#pragma once

#include <string>
#include <vector>

#include "kern/selbstupdate/selbstupdate.hpp"

namespace kelvora::kern {

// A restart function that starts the given executable with `args` as a new,
// detached process: its own session, the same working folder and environment,
// standard streams on /dev/null, not waited for and never left as a zombie.
NeustartFn Neustarter(std::vector<std::string> args);

}  // namespace kelvora::kern
