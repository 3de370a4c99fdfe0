// The local path of a file:// address.
#pragma once

#include <string>

#include "kern/netz/adresse.hpp"

namespace kelvora::kern {

// The local path of a file:// address on this system: the decoded path, with
// "//host" in front when the host is neither empty nor "localhost".
std::string dateiPfad(const Adresse& u);
// The same for Windows, where a drive letter loses its leading "/", a host
// names a network share and "/" becomes "\".
std::string dateiPfadWindows(const Adresse& u);
// The path of a file:// address as this system names it (one of the two above).
std::string dateiPfadHier(const Adresse& u);

}  // namespace kelvora::kern
