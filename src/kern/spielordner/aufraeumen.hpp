// Repairing what a crashed run left in the client folder.
#pragma once

#include <string>

#include "kern/grundlagen/fehler.hpp"

namespace kelvora::kern {

// Repairs what a crashed run left behind and sweeps its temporary files.
Status aufraeumen(const std::string& ordner);

}  // namespace kelvora::kern
