#include "befehle.hpp"
#include "kern/format.hpp"

namespace kelvora::release {
kern::Status befehlPaket(Argumente, std::ostream&) { return kern::fehler("%s", "noch nicht verfügbar"); }
}  // namespace kelvora::release
