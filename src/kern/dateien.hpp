// The client folder and the state of its files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kern/fehler.hpp"
#include "kern/manifest.hpp"

namespace kelvora::kern {

// SHA-256 (64 lower-case hex digits) and the number of bytes read.
struct Hash {
  std::string SHA256;
  std::int64_t Bytes = 0;
};

// Streams the file through SHA-256.
Resultat<Hash> HashDatei(const std::string& pfad);

// The wording of a failed write in `ordner`, with the hints for missing rights.
Fehler schreibFehler(std::string_view ordner, const Fehler& ursache);

}  // namespace kelvora::kern
