// What else lies in a release folder: a folder that is used again keeps the
// files of earlier runs, and whatever is in it goes up with the next upload.
#pragma once

#include <string>
#include <vector>

#include "kern/grundlagen/fehler.hpp"

namespace kelvora::release {

// The names in `ordner` that are not among `eigene` (names, not paths),
// sorted.
kern::Resultat<std::vector<std::string>> fremdeEintraege(const std::string& ordner,
                                                         const std::vector<std::string>& eigene);

}  // namespace kelvora::release
