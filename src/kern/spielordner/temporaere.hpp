// Short-lived files of a run, found by their name's beginning: listing a
// folder, asking whether any are there and sweeping them after a crash.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kern/grundlagen/fehler.hpp"

namespace kelvora::kern {

// Whether `ordner` holds a regular file whose name begins with one of `praefixe`.
Resultat<bool> hatTemporaere(const std::string& ordner, std::span<const std::string_view> praefixe);

// Removes every regular file in `ordner` whose name begins with one of
// `praefixe`, through the replaceable primitives; a file that will not go is
// left for the next sweep. Fails only when the folder cannot be read.
Status entferneTemporaere(const std::string& ordner, std::span<const std::string_view> praefixe);

}  // namespace kelvora::kern
