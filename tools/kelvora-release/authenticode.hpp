// The Authenticode signature of a Windows program: whether its certificate
// table holds one, and whether osslsigncode confirms it.
#pragma once

#include <optional>
#include <string>

#include "kern/grundlagen/fehler.hpp"

namespace kelvora::release {

// Whether `tabelle`, a PE certificate table, begins with a WIN_CERTIFICATE of
// the type PKCS #7 whose content reads as a PKCS #7 SignedData.
bool traegtSignedData(const std::string& tabelle);

// osslsigncode's judgement of the signature of the program at `pfad`: ok, or
// why it does not confirm it; nullopt when osslsigncode is not installed.
// The chain is checked against the system's trusted roots, or against the
// certificates in `ca` when that names a file. Revocation lists are not
// fetched: packing needs no network.
std::optional<kern::Status> bestaetigeSignatur(const std::string& pfad, const std::string& ca);

}  // namespace kelvora::release
