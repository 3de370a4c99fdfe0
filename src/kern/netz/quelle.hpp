// Which source addresses the patcher accepts, and the addresses of the files
// next to the manifest.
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

}  // namespace kelvora::kern
