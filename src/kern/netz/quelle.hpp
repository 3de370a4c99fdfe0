// Which source addresses the patcher accepts, the addresses of the files next
// to the manifest, and the local path of a file:// address.
#pragma once

#include <string>
#include <string_view>

#include "kern/echtheit/manifest.hpp"
#include "kern/grundlagen/fehler.hpp"
#include "kern/netz/adresse.hpp"

namespace kelvora::kern {

// Accepts https addresses with a host and without user information, and
// file:// addresses with a path.
Status PruefeQuelle(std::string_view roh);
// The same, returning the parsed address.
Resultat<Adresse> leseQuelle(std::string_view roh);

// The address of `name` next to the manifest, without query and fragment.
Resultat<std::string> nebenManifest(std::string_view manifestURL, std::string_view name);
Resultat<std::string> SignaturAdresse(std::string_view manifestURL);
Resultat<std::string> ZipAdresse(std::string_view manifestURL, const Manifest& m);
Resultat<std::string> PatcherAdresse(std::string_view manifestURL, const PatcherDatei& p);

// The local path of a file:// address on this system: the decoded path, with
// "//host" in front when the host is neither empty nor "localhost".
std::string dateiPfad(const Adresse& u);
// The same for Windows, where a drive letter loses its leading "/", a host
// names a network share and "/" becomes "\".
std::string dateiPfadWindows(const Adresse& u);
// The path of a file:// address as this system names it (one of the two above).
std::string dateiPfadHier(const Adresse& u);

}  // namespace kelvora::kern
