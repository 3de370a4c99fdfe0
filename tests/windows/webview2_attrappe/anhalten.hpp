// Holds the patcher in the middle of replacing files, so a test can act while
// that runs: the first rename into or out of a folder waits until a marker
// file exists. The stand-in lives in the patcher's process, so it swaps the
// executable's import of MoveFileExW; the patcher under test stays the one a
// player gets.
#pragma once

#include <string>

namespace kelvora::attrappe {

// From now on the first rename that touches `ordner` writes
// "<marke>.angehalten" and waits for `marke`. False when the import is not found.
bool halteBeimErstenErsetzen(std::wstring ordner, std::wstring marke);

}  // namespace kelvora::attrappe
