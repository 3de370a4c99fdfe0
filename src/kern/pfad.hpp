// Lexical path handling with the rules the rest of the core relies on: joining
// cleans the result, so messages show "/spiel/ovhost.txt" and never
// "/spiel//ovhost.txt" or "/spiel/./ovhost.txt".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kern/fehler.hpp"

namespace kelvora::kern {

// The non-empty components of `pfad` between any of the `trenner` characters.
std::vector<std::string_view> bestandteile(std::string_view pfad, std::string_view trenner = "/");
// The shortest equivalent path: doubled separators, "." and resolvable ".."
// removed, no trailing separator; "." for an empty path.
std::string saeubere(std::string_view pfad);
// `a` and `b` joined with "/" and cleaned; an empty part is left out.
std::string verbinde(std::string_view a, std::string_view b);
// The folder part of `pfad`, cleaned ("." when there is none).
std::string ordnerVon(std::string_view pfad);
// The last element of `pfad`, ignoring trailing separators.
std::string nameVon(std::string_view pfad);
// `pfad` made absolute against the working directory and cleaned; fails only
// when the working directory cannot be found (for example, it was removed).
Resultat<std::string> absolut(std::string_view pfad);
// True when `pfad` holds a NUL byte: the system would read it cut short, as
// another path, so such a path must be refused rather than used.
bool hatNul(std::string_view pfad);

}  // namespace kelvora::kern
