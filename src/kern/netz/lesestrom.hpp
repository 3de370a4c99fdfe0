// An opened source, read piece by piece. Dropping it closes the source.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "kern/grundlagen/fehler.hpp"

namespace kelvora::kern {

struct Lesestrom {
  // The length the source declared, -1 when unknown.
  std::int64_t Laenge = -1;
  // Fills at most the given buffer; 0 means the end of the data.
  std::function<Resultat<std::size_t>(std::span<char>)> lies;
};

}  // namespace kelvora::kern
