// Reading small input files whole.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "kern/grundlagen/fehler.hpp"

namespace kelvora::release {

// "<art> <pfad> gibt es nicht" for a missing file, else "<art> <pfad> kann
// nicht gelesen werden: <cause>"; the cause stays findable.
kern::Fehler lesefehler(std::string_view art, const std::string& pfad, const kern::Fehler& ursache);

// At most the first `hoechstens` bytes of the file.
kern::Resultat<std::string> leseAnfang(const std::string& pfad, std::size_t hoechstens);
// The whole file; a file longer than `hoechstens` bytes is refused.
kern::Resultat<std::string> leseGanz(const std::string& pfad, std::size_t hoechstens);

}  // namespace kelvora::release
