// Starting a patcher executable: asking its version, or starting it the way a
// player does, for what its start-up clean-up leaves behind.
#pragma once

#include <string>

namespace kelvora::test {

// Starts whatever lies at `exe` once as a player would (not with --version),
// for a run that ends at once; true when its start-up clean-up cleared what a
// self-update left beside `exe`.
bool starteUndRaeumeAuf(const std::string& exe);

// The version a patcher executable reports for "--version"; its whole answer
// when that is not a version line.
std::string versionVon(const std::string& exe);

}  // namespace kelvora::test
