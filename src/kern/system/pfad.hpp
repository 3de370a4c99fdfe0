// Lexical path handling with the rules the rest of the core relies on: joining
// cleans the result, so messages show "/spiel/ovhost.txt" and never
// "/spiel//ovhost.txt" or "/spiel/./ovhost.txt".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kern/grundlagen/fehler.hpp"

namespace kelvora::kern {

// The separators paths use here, the one this system writes first: "/" on
// Linux; "\\/" on Windows.
extern const std::string_view PfadTrenner;
// The length of the volume name `pfad` starts with: 0 on Linux; on Windows
// "C:" or a share "\\server\share".
std::size_t volumenLaenge(std::string_view pfad);
// Whether `pfad` names the same entry from any working folder.
bool istAbsolut(std::string_view pfad);

// The non-empty components of `pfad` between any of the `trenner` characters.
std::vector<std::string_view> bestandteile(std::string_view pfad, std::string_view trenner = "/");
// The shortest equivalent path: doubled separators, "." and resolvable ".."
// removed, no trailing separator; "." for an empty path.
std::string saeubere(std::string_view pfad);
// `a` and `b` joined with the separator and cleaned; an empty part is left out.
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
