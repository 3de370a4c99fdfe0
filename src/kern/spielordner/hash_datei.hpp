// Streaming SHA-256 of a file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "kern/grundlagen/fehler.hpp"

namespace kelvora::kern {

// SHA-256 (64 lower-case hex digits) and the number of bytes read.
struct Hash {
  std::string SHA256;
  std::int64_t Bytes = 0;
};

// Streams the file through SHA-256.
Resultat<Hash> HashDatei(const std::string& pfad);
// Like HashDatei for a path that must name a regular file itself: a symbolic
// link is not followed, and it or any other kind of entry gives no hash.
Resultat<std::optional<Hash>> hashNormaleDatei(const std::string& pfad);

}  // namespace kelvora::kern
