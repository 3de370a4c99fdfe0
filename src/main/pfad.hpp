// Folder paths given on the command line, made absolute the way the user
// expects: against the working directory, with ".", ".." and doubled or
// trailing slashes resolved by their text alone.
#pragma once

#include <string>
#include <string_view>

#include "kern/fehler.hpp"

namespace kelvora {

// The shortest path naming the same place as the absolute path `pfad`,
// judged by its text alone (no links followed).
std::string saeubere(std::string_view pfad);

// `pfad` made absolute against the working directory and cleaned.
kern::Resultat<std::string> absolut(std::string_view pfad);

}  // namespace kelvora
