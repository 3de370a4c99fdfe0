// Where a large download goes.
#pragma once

#include <functional>
#include <span>
#include <string>

#include "kern/grundlagen/fehler.hpp"

namespace kelvora::kern {

// Receives the bytes of a large download, in order.
using Schreibziel = std::function<Status(std::span<const char>)>;
// Writes everything to the open file `fd`; errors name `pfad`. The file stays open.
Schreibziel schreibeIn(int fd, std::string pfad);

}  // namespace kelvora::kern
