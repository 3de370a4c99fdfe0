// Lexical path handling with the rules the rest of the core relies on: joining
// cleans the result, so messages show "/spiel/ovhost.txt" and never
// "/spiel//ovhost.txt" or "/spiel/./ovhost.txt".
#pragma once

#include <string>
#include <string_view>

namespace kelvora::kern {

// The shortest equivalent path: doubled separators, "." and resolvable ".."
// removed, no trailing separator; "." for an empty path.
std::string saeubere(std::string_view pfad);
// `a` and `b` joined with "/" and cleaned; an empty part is left out.
std::string verbinde(std::string_view a, std::string_view b);
// The folder part of `pfad`, cleaned ("." when there is none).
std::string ordnerVon(std::string_view pfad);
// The last element of `pfad`, ignoring trailing separators.
std::string nameVon(std::string_view pfad);

}  // namespace kelvora::kern
