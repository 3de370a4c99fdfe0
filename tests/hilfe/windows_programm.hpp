// A minimal Windows program file (PE32+) as the release tool reads it: one
// resource section with a version record, and when asked a certificate
// table as an Authenticode signature leaves it. It does not run; it stands
// for what the Windows build's resources and osslsigncode produce, so the
// Linux tests read the same structures the real executable carries.
#pragma once

#include <string>
#include <string_view>

namespace kelvora::test {

// The bytes of such a file whose version record names `version`.
std::string windowsProgramm(std::string_view version, bool signiert);

}  // namespace kelvora::test
