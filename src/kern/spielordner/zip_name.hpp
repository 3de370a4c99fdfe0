// Which entry names of the release ZIP may be unpacked.
#pragma once

#include <string_view>

#include "kern/grundlagen/fehler.hpp"

namespace kelvora::kern {

// A name that may be unpacked: no folders, drives, streams, hidden names or padding.
Status pruefeZipName(std::string_view name);

}  // namespace kelvora::kern
