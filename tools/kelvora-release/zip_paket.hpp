// Writing the release's ZIP package.
#pragma once

#include <string>
#include <vector>

#include "kern/fehler.hpp"

namespace kelvora::release {

struct ZipEintrag {
  std::string name;    // entry name at the top level of the archive
  std::string quelle;  // file whose bytes the entry holds
};

// Writes a new archive at `pfad` (replacing what is there) with the entries
// deflated, in the order given. The sources are streamed, not held in memory.
kern::Status schreibeZip(const std::string& pfad, const std::vector<ZipEintrag>& eintraege);

}  // namespace kelvora::release
