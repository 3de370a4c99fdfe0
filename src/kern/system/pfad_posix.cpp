// Paths on Linux: one separator, one root, no volumes.
#include "kern/system/pfad.hpp"

namespace kelvora::kern {

const std::string_view PfadTrenner = "/";

std::size_t volumenLaenge(std::string_view) { return 0; }

bool istAbsolut(std::string_view pfad) { return pfad.starts_with('/'); }

}  // namespace kelvora::kern
