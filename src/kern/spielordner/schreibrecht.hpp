// Writing into the client folder: the write test and the wording of a failed write.
#pragma once

#include <string_view>

#include "kern/grundlagen/fehler.hpp"

namespace kelvora::kern {

// Name start of the short-lived file of the write test.
inline constexpr std::string_view SchreibtestPraefix = ".kelvora-schreibtest-";

// Creates and deletes a probe file in `ordner`.
Status PruefeSchreibrecht(std::string_view ordner);

// The wording of a failed write in `ordner`, with the hints for missing rights.
Fehler schreibFehler(std::string_view ordner, const Fehler& ursache);
// True when a whole component of `ordner` is a programs folder ("Programme",
// "Program Files", "Program Files (x86)"), in any letter case.
bool istProgrammeOrdner(std::string_view ordner);

}  // namespace kelvora::kern
