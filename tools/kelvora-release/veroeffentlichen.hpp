// Putting a release's finished files in place. They take their names one after
// another in the order given, so the caller lists last the files that make the
// release valid (the manifest, then its signature): until the last rename, the
// folder holds either the previous release or no validly signed one. A file
// that is replaced on the way is kept under a private name until the end, so
// that a failure can put the folder back as it was.
#pragma once

#include <span>
#include <string>

#include "ausgabedatei.hpp"
#include "kern/grundlagen/fehler.hpp"

namespace kelvora::release {

// Renames every file of `dateien` (all in `ordner`) over its target. On a
// failure the files this run put in place are taken back, newest first, and
// the previous ones restored; the error says that the folder is as before, or
// names each file that could not be taken back and where its predecessor is.
kern::Status veroeffentliche(std::span<Ausgabedatei> dateien, const std::string& ordner);

}  // namespace kelvora::release
