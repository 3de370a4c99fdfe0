// Starting a patcher executable the way a player does, for what its start-up
// clean-up leaves behind.
#pragma once

#include <string>

namespace kelvora::test {

// Starts whatever lies at `exe` as a player would (not with --version) until
// its start-up clean-up has cleared the folder, at most 200 times: the
// clean-up runs beside a run that may end before it got to work. True when
// the folder is clear.
bool starteBisAufgeraeumt(const std::string& exe);

}  // namespace kelvora::test
