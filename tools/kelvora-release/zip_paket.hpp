// Writing the release's ZIP package.
#pragma once

#include <string>
#include <vector>

#include "kern/echtheit/manifest.hpp"
#include "kern/grundlagen/fehler.hpp"

namespace kelvora::release {

struct ZipEintrag {
  std::string Name;    // entry name at the top level of the archive
  std::string Quelle;  // file whose bytes the entry holds
};

// Writes a new archive at `pfad` (replacing what is there) with the entries
// deflated, in the order given, and flushes it to disk. The sources are
// streamed, not held in memory.
kern::Status schreibeZip(const std::string& pfad, const std::vector<ZipEintrag>& eintraege);

// Name, SHA-256 and size of every entry as a reader unpacks it, in archive
// order, so that the manifest describes exactly what the archive holds.
kern::Resultat<std::vector<kern::Datei>> beschreibeZip(const std::string& pfad);

}  // namespace kelvora::release
