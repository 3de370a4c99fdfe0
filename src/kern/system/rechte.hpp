// Access rights of the client files. Staged files are created owner-only while
// they are unchecked; the file put in place must be readable by whoever could
// read the one it replaces, so players sharing an install keep their access.
#pragma once

#include <string>

#include "kern/grundlagen/fehler.hpp"

namespace kelvora::kern {

// Gives the staged file `gestaged` the rights it has once it is `ziel`: those
// of the file now at `ziel`, or when there is none, those of a newly created
// file under the process's umask.
Status uebertrageRechte(const std::string& gestaged, const std::string& ziel);

}  // namespace kelvora::kern
